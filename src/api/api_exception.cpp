/*
 * Keeps the UTF-8 message inside the exception, so the pointer what() returns stays valid after
 * the call, until what() runs again or the exception is destroyed.
 */
#include "api/api_exception.h"

const char *ApiException::what() const noexcept {
    m_what = message.toUtf8();
    return m_what.constData();
}
