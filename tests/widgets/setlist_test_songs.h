/*
 * Builds the songs and notes the setlist tests share and sends their mouse clicks.
 */
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "models/note.h"
#include "models/setlist_song.h"

namespace velmora::test {

// "Db" is the one note whose two texts differ, which shows whether a test sees the id or the
// label.
inline std::vector<Note> testNotes() {
    return {{"C", "C", {}}, {"Db", "C#", {}}, {"E", "E", {}}};
}

inline SetlistSong makeSong(std::string id, std::string name, std::int64_t bpm = 68,
                            bool time68 = false, std::optional<std::string> noteId = std::nullopt,
                            std::optional<std::string> padFolder = std::nullopt) {
    AppConfig config;
    config.bpm = bpm;
    config.time68 = time68;
    config.noteId = std::move(noteId);
    config.padFolder = std::move(padFolder);
    return {std::move(id), std::move(name), config};
}

// A null point means the centre, and QPoint(0, 0) is null too. The widget must exist, since its
// rectangle is read.
inline void click(QWidget* widget, QPoint at = {}) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

}  // namespace velmora::test
