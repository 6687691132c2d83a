#pragma once

namespace standin {

// The assistant's receipt reader needs tesseract (with Spanish and English)
// and pdftotext on the machine; the app offers the assistant only when they
// are there. Checked once per process.
bool ledgerAssistantReady();

}  // namespace standin
