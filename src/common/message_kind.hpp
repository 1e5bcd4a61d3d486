#pragma once
// What kind of message a text of the system is, so a window can show it with the right icon:
// the failure of an operation, a refusal or warning, or plain information. Decided here, from the
// texts themselves, so that every caller of Interaction::message gets the same answer.
#include <string_view>

namespace veldar {

enum class MessageKind { Information, Warning, Error };

// Failures ("An error occurred while …", "Err.Description : …", "Failed to …", "Could not …",
// fatal data errors with their line) are errors; reports of a finished action ("… has been
// deleted", "Finished importing data") are information; everything else — refusals, checks
// of the person's entries — is a warning.
MessageKind message_kind(std::string_view text);

}  // namespace veldar
