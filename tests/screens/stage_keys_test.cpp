/*
 * Checks how Qt key events turn into stage commands. One table drives the test: each row is built
 * into a QKeyEvent by hand, passed to StageKeys::commandFor, and the optional command that comes
 * back is compared with the row's own. Rows that expect std::nullopt cover an auto-repeat, a key
 * without a command and a release.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <optional>

#include "stage/stage_keys.h"

namespace velmora {
namespace {

TEST(StageKeys, EachStageKeyGivesItsCommandOnKeyDownOnly) {
    const struct {
        const char* name;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        std::optional<StageCommand> command;
    } cases[] = {
        {"Space", QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, false,
         stage_command::ToggleClick{}},
        {"Escape", QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, false,
         stage_command::TakeBackOrStopAll{}},
        {"Left", QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, false,
         stage_command::PreviousSong{}},
        {"Right", QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, false,
         stage_command::NextSong{}},
        {"a page turner's Page Up", QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier, false,
         stage_command::PreviousSong{}},
        {"a page turner's Page Down", QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, false,
         stage_command::NextSong{}},
        {"Down", QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, false,
         stage_command::NextSection{}},
        {"Up", QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, false,
         stage_command::RestartSection{}},
        {"modifiers are ignored", QEvent::KeyPress, Qt::Key_Space, Qt::ShiftModifier, false,
         stage_command::ToggleClick{}},
        {"a held pedal's repeat", QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, true,
         std::nullopt},
        {"a held Space's repeat", QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true,
         std::nullopt},
        {"another key", QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, false, std::nullopt},
        {"a release", QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The text argument stays empty and is passed only because autoRepeat comes after it in
        // the constructor.
        const QKeyEvent event(c.type, c.key, c.modifiers, QString(), c.autoRepeat);
        const std::optional<StageCommand> command = StageKeys::commandFor(event);
        // Fatal on purpose: *c.command below may be read only when both sides hold a value. A
        // mismatch ends the test, so later rows do not run.
        ASSERT_EQ(command.has_value(), c.command.has_value()) << c.name;
        if (command) {
            // Not fatal, so a wrong command is noted under its row name and the next rows still
            // run.
            EXPECT_TRUE(*command == *c.command) << c.name;
        }
    }
}

}  // namespace
}  // namespace velmora
