#pragma once
// The URLs that hand a composed message to the desktop's mail or message
// application: "mailto:" with the addresses and the header fields, "sms:"
// with the numbers and the body. Every value is percent-encoded, so commas,
// "?", "&", "=", blanks and line breaks inside a value stay part of it;
// fields without a value are left out.

#include <string>
#include <vector>

#include "platform/foundation/NSURL.h"

struct MailMessage {
  std::vector<std::string> toRecipients;
  std::vector<std::string> ccRecipients;
  std::vector<std::string> bccRecipients;
  std::string subject;
  std::string body;
};

// "mailto:a@x,b@y?cc=...&bcc=...&subject=...&body=...".
NSURLPtr mailtoURL(const MailMessage& message);

// "sms:+123,456?body=...".
NSURLPtr smsURL(const std::vector<std::string>& recipients, const std::string& body);
