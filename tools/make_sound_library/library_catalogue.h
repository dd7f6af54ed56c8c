#pragma once

#include <string>
#include <vector>

namespace velmora::soundlib {

// One key as the library's notes.json lists it.
struct LibraryKey {
    std::string id;
    std::string cifra;
    double frequency;                // Hz, as listed (two decimals, whole numbers as integers)
    std::vector<std::string> files;  // the first one is the file the library ships
    int pitchClass;                  // 0 = C .. 11 = B
};

// The keys the app's built-in catalogue knows, so a downloaded library and the fallback agree
// on ids, names and file names.
class LibraryCatalogue {
  public:
    static const std::vector<LibraryKey>& keys();
    static std::string notesJson();
    static std::string padsJson(const std::vector<std::string>& padFolders);
};

}  // namespace velmora::soundlib
