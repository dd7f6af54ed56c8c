// notes.json and pads.json from a downloaded library. The input is split at the first NUL byte:
// before it the notes catalogue, after it the pad list.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "services/notes_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray notes = split < 0 ? input : input.left(split);
    const QByteArray pads = split < 0 ? QByteArray("[]") : input.mid(split + 1);
    for (const auto& [name, content] : {std::pair{"/notes.json", notes}, {"/pads.json", pads}}) {
        QFile file(folder.path() + name);
        if (!file.open(QIODevice::WriteOnly)) return 0;
        file.write(content);
    }
    const velmora::Catalogue catalogue = velmora::NotesLoader::readCatalogue(folder.path());
    // Either the library was taken as it is, or the built-in catalogue replaced it whole.
    if (catalogue.usingDefaults && catalogue.notes.size() != 12) __builtin_trap();
    return 0;
}
