#pragma once

#include <chrono>

// Time-out classes of backend calls: how long the app waits for each kind of
// call. A test that calls the stand-in in the app's place waits as long.
inline constexpr std::chrono::milliseconds kNormalTimeout{20'000};
inline constexpr std::chrono::milliseconds kAssistantTimeout{90'000}; // drafts, e-mailing tickets
inline constexpr std::chrono::milliseconds kUploadTimeout{180'000};   // uploads and file downloads
inline constexpr std::chrono::milliseconds kVersionTimeout{6'000};
