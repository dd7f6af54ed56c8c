#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// A key named by a file: pitch class 0 (C) .. 11 (B), and whether the name marks it minor.
struct NamedKey {
    int pitchClass = 0;
    bool minor = false;
    bool operator==(const NamedKey&) const = default;
};

// Which file of a pad pack plays which key, from the file names alone.
struct PadPackMatch {
    static constexpr int kKeys = 12;
    struct MinorFile {
        std::string name;
        int pitchClass = 0;
    };
    // Indexed by pitch class; the name as listed (a zip entry keeps its folders).
    std::array<std::optional<std::string>, kKeys> keys;
    std::vector<MinorFile> minorFiles;
    // Audio files not chosen: a second spelling or copy of a key already taken, or a name that
    // names no key.
    std::vector<std::string> unused;

    std::vector<int> missingKeys() const;
};

// Pure; any thread. Names are UTF-8 file names or zip entry names ("pack/01 - C#.wav").
class PadPackMatcher {
  public:
    static PadPackMatch match(const std::vector<std::string>& names);

    // The key a file name names, or nullopt when it names none. Understands "C#", "Cs",
    // "C sharp", "Db", "D flat", "C Major"/"CM"/"C maj" (major), "C#m"/"C min"/"C minor"
    // (minor), a leading track number ("01 C", "01 - C") and words around the key ("Pad - C#m").
    static std::optional<NamedKey> keyOf(const std::string& name);

    // Whether the name ends in an audio extension read here: wav, flac, ogg, mp3, aif, aiff.
    static bool isAudioName(const std::string& name);

    // "C", "C#", .. "B": how the key is shown to the musician.
    static std::string keyName(int pitchClass);
};

}  // namespace velmora
