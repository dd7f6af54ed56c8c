#pragma once

namespace velmora {

// The blessing dialog's pages, in the order the dialog knows them.
enum class BlessingPage { question, thankYou, suggestion };

// What the blessing dialog shows. Lives only while the dialog is open; nothing is stored.
struct BlessingDialogState {
    BlessingPage page = BlessingPage::question;
    // The donation key was put on the clipboard less than two seconds ago.
    bool copied = false;
};

}  // namespace velmora
