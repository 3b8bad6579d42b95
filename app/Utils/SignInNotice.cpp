/*
 * Process-wide notice: instance() makes it on first call and keeps it.
 */
#include "Utils/SignInNotice.h"

SignInNotice *SignInNotice::instance()
{
    static SignInNotice notice;
    return &notice;
}
