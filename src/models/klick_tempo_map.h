#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/song_section.h"

namespace velmora {

// A song's map as the tempo-map text of the free click for Linux, `klick`, so a map can be
// written out, played or edited there and read back. One section a line:
//
//     [label:] bars [metre] tempo[-tempo2] [pattern] [volume]   # comment
//
// A label is letters, digits and _; a line without one is an unnamed section. The metre
// defaults to 4/4; tempo counts quarter notes in every metre, tempo2 makes a gradual change. The
// pattern (X accented, x plain, . silent) is read as the bar's groups when it spells one (an X
// opening each group, nothing silent) and ignored otherwise; the volume is read and ignored.
//
// What the text has no field for travels in the line's comment, where the other program skips
// it: "# vamp", and "# name: Refrão 2" for a name a label cannot spell (a label's _ reads as a
// space), both as "# vamp, name: ...". Any other comment is only a comment.
class KlickTempoMap {
  public:
    struct Error {
        int line = 0;  // from 1
        std::string reason;
        bool operator==(const Error&) const = default;
    };

    // The sections, or the first line that does not read and why: then no sections at all.
    struct Reading {
        std::vector<SongSection> sections;
        std::optional<Error> error;
    };

    static Reading read(std::string_view text);
    // One line per section; read() gives the same sections back.
    static std::string write(const std::vector<SongSection>& sections);
};

}  // namespace velmora
