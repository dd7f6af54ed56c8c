#include "app/init_screen.h"

#include <QFutureWatcher>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/velmora_theme.h"
#include "desktop/app_context.h"
#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "screens/download_screen.h"
#include "screens/home_screen.h"
#include "services/notes_path_service.h"
#include "widgets/kit/busy_indicator.h"

namespace velmora {
namespace {

// The folder test's answer, or the reason it could not be given.
struct FolderAnswer {
    bool downloaded = false;
    QString error;
};

}  // namespace

InitScreen::InitScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_stack(new QStackedLayout(this)) {
    auto* busyPage = new QWidget(this);
    auto* busyLayout = new QVBoxLayout(busyPage);
    busyLayout->addWidget(new BusyIndicator(theme::kPrimary, busyPage), 0, Qt::AlignCenter);
    m_stack->addWidget(busyPage);
}

void InitScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_checkStarted) check();
}

void InitScreen::check() {
    m_checkStarted = true;
    auto* watcher = new QFutureWatcher<FolderAnswer>(this);
    connect(watcher, &QFutureWatcher<FolderAnswer>::finished, this, [this, watcher] {
        const FolderAnswer answer = watcher->result();
        watcher->deleteLater();
        if (!answer.error.isEmpty()) {
            // Without a usable notes folder the library cannot be there: offer the download.
            logDebug(QStringLiteral("[Startup] Could not check the notes folder: ") + answer.error);
            route(false);
            return;
        }
        finishCheck(answer.downloaded);
    });
    watcher->setFuture(QtConcurrent::run([] {
        try {
            return FolderAnswer{isNotesDownloaded(), {}};
        } catch (const std::exception& error) {
            return FolderAnswer{false, QString::fromUtf8(error.what())};
        }
    }));
}

void InitScreen::finishCheck(bool downloaded) {
    const bool skipped =
        m_context.preferences().boolean(QStringLiteral("notes_skipped")).value_or(false);
    route(downloaded || skipped);
}

void InitScreen::route(bool showHome) {
    m_showHome = showHome;
    if (showHome) {
        openHome();
    } else {
        m_screen = new DownloadScreen(m_context,
                                      [self = QPointer<InitScreen>(this)](DownloadScreen::Outcome) {
                                          if (self) self->openHome();
                                      });
        m_stack->addWidget(m_screen);
        m_stack->setCurrentWidget(m_screen);
    }
    emit routed(showHome);
}

void InitScreen::openHome() {
    QWidget* previous = m_screen;
    m_screen = new HomeScreen(m_context, this);
    m_stack->addWidget(m_screen);
    m_stack->setCurrentWidget(m_screen);
    if (previous) previous->deleteLater();
}

}  // namespace velmora
