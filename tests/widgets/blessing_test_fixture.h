/*
 * Test support for a dialog that works with delayed one-shot tasks: a clock that moves when a test
 * tells it to, and a gtest fixture that shows a host window and opens the dialog over it. open()
 * hands the dialog the clock's scheduler, so a delay given to that scheduler elapses through
 * m_clock.advance() and not through real time. The helpers that read labels, click buttons or look
 * up children go through m_dialog and need open() first.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "widgets/dialogs/blessing_dialog.h"
#include "widgets/dialogs/copyable_text.h"

namespace velmora::test {

// Virtual time for the dialog's one-shot timers: tasks run only when the test advances the clock.
class FakeClock {
  public:
    using ms = std::chrono::milliseconds;

    // The returned function keeps a pointer to this clock, so the clock must outlive whatever
    // holds the scheduler.
    OneShotScheduler scheduler() {
        return [this](ms delay, std::function<void()> task) {
            m_pending.push_back({m_now + delay, m_order++, std::move(task)});
        };
    }

    // Runs every task due up to now + `by`, earliest first, with the clock at each task's time.
    void advance(ms by) {
        const ms until = m_now + by;
        for (;;) {
            auto next = std::min_element(
                m_pending.begin(), m_pending.end(), [](const Task& a, const Task& b) {
                    // Tasks due at the same time run in the order they were scheduled.
                    return a.due != b.due ? a.due < b.due : a.order < b.order;
                });
            if (next == m_pending.end() || next->due > until) break;
            // The task is moved out and erased before it runs because it may schedule another, and
            // that push_back could invalidate `next`. A task added this way still runs in the same
            // call if due in time: when a task at 100 ms schedules one 50 ms later, advancing 200
            // ms from 0 runs them at 100 and 150.
            Task task = std::move(*next);
            m_pending.erase(next);
            m_now = task.due;
            task.run();
        }
        m_now = until;
    }

    std::size_t pending() const { return m_pending.size(); }

  private:
    struct Task {
        ms due;
        int order;
        std::function<void()> run;
    };
    ms m_now{0};
    int m_order = 0;
    std::vector<Task> m_pending;
};

inline BlessingSettings testSettings() {
    return {QStringLiteral("ANA DEV"), QStringLiteral("ana@example.org"),
            QStringLiteral("123e4567-e89b-42d3-a456-426614174000"),
            QStringLiteral(":/assets/images/qrcode_pix.png")};
}

// A main window with the dialog open over it, driven by a fake clock.
class BlessingFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        m_host.resize(1280, 800);
        m_host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    }

    // Deletes the dialog while the clock its scheduler points to still exists. If the dialog is
    // already gone the QPointer is null, and deleting null does nothing.
    void TearDown() override { delete m_dialog; }

    BlessingDialog& open(BlessingSettings settings = testSettings()) {
        m_dialog = new BlessingDialog(&m_host, std::move(settings), m_clock.scheduler());
        m_dialog->show();
        // EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog));
        return *m_dialog;
    }

    // The visible buttons of the page shown, by label.
    std::vector<QString> buttonLabels() const {
        std::vector<QString> labels;
        for (auto* button : m_dialog->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(m_dialog)) labels.push_back(button->text());
        }
        return labels;
    }

    void click(const QString& label) {
        for (auto* button : m_dialog->findChildren<QAbstractButton*>()) {
            if (button->text() == label && button->isVisibleTo(m_dialog)) {
                QTest::mouseClick(button, Qt::LeftButton);
                // Stops at the first match; a click may change the page, so the pointers collected
                // above are not used after it.
                return;
            }
        }
        ADD_FAILURE() << "no visible button " << label.toStdString();
    }

    // Waits in real time, up to 2 s, while events are processed; the fake clock plays no part
    // here.
    void settleHeight() {
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return m_dialog->height() == m_dialog->targetHeight(); }, 2000));
    }

    CopyableText* keyBox() const {
        return m_dialog->findChild<CopyableText*>(QStringLiteral("donationKeyBox"));
    }
    CopyableText* emailChip() const {
        return m_dialog->findChild<CopyableText*>(QStringLiteral("developerEmailChip"));
    }

    static const QString& yes() {
        static const QString label = QStringLiteral("SIM! 🙌");
        return label;
    }
    static const QString& notYet() {
        static const QString label = QStringLiteral("AINDA NÃO");
        return label;
    }
    static const QString& close() {
        static const QString label = QStringLiteral("FECHAR");
        return label;
    }

    QMainWindow m_host;
    FakeClock m_clock;
    QPointer<BlessingDialog> m_dialog;
};

}  // namespace velmora::test
