#pragma once
// Hands a message with attachments to the desktop's mail program through
// xdg-email (xdg-utils), which a "mailto:" address alone cannot do. Each
// attachment is written, under its file name, into a new folder of the
// temporary folder that is left for the mail program to read: removed when
// the hand-off fails, and at a later hand-off once it is a day old.

#include <functional>
#include <vector>

#include "platform/services/MFMailComposeViewController.h"
#include "platform/services/internal/ComposedMessageURL.h"

// `finished` runs on the main thread with whether the mail program took the
// message: false when the attachments cannot be written, xdg-email cannot
// be started, or it reports a failure.
void handToMailProgram(const MailMessage& message, const std::vector<MFMailAttachment>& attachments,
                       std::function<void(bool taken)> finished);
