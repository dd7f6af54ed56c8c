/*
 * Runs the startup folder check on a worker thread, then routes to the download or main screen on
 * the UI thread. The pages share one stacked layout, starting with the busy page. Once created,
 * the main screen stays in the stack, while each download screen is discarded when left and built
 * anew on the next request.
 */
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
    : QWidget(parent),
      m_context(context),
      m_stack(new QStackedLayout(this)),
      m_busyPage(new QWidget(this)) {
    auto* busyLayout = new QVBoxLayout(m_busyPage);
    busyLayout->addWidget(new BusyIndicator(theme::kPrimary, m_busyPage), 0, Qt::AlignCenter);
    m_stack->addWidget(m_busyPage);
}

QWidget* InitScreen::currentScreen() const {
    QWidget* shown = m_stack->currentWidget();
    return shown == m_busyPage ? nullptr : shown;
}

HomeScreen* InitScreen::homeScreen() const {
    return m_home;
}

void InitScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events can recur, for instance after hiding; the flag keeps the check to one run.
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
    // The handler is connected before the future is set, so a quick finish is not missed.
    // Exceptions become error text inside the worker, since result() would otherwise rethrow them
    // on the UI thread.
    watcher->setFuture(QtConcurrent::run([] {
        try {
            return FolderAnswer{isNotesDownloaded(), {}};
        } catch (const std::exception& error) {
            return FolderAnswer{false, QString::fromUtf8(error.what())};
        }
    }));
}

void InitScreen::finishCheck(bool downloaded) {
    // An unset preference counts as false: with no library and nothing stored the download screen
    // opens, while a stored true leads to the main screen.
    const bool skipped =
        m_context.preferences().boolean(QStringLiteral("notes_skipped")).value_or(false);
    route(downloaded || skipped);
}

// Reached only from the startup check, so m_showHome keeps that first decision even after the
// download screen is left.
void InitScreen::route(bool showHome) {
    m_showHome = showHome;
    if (showHome) {
        openHome();
    } else {
        openDownload();
    }
    emit routed(showHome);
}

void InitScreen::openDownload() {
    // A repeated request while the download screen is open changes nothing.
    if (m_download) return;
    m_download = new DownloadScreen(
        m_context,
        [self = QPointer<InitScreen>(this)](DownloadScreen::Outcome outcome) {
            if (self) self->leaveDownload(outcome);
        },
        this);
    m_stack->addWidget(m_download);
    m_stack->setCurrentWidget(m_download);
    m_download->setFocus(Qt::OtherFocusReason);
}

void InitScreen::leaveDownload(DownloadScreen::Outcome outcome) {
    // Called from inside the download screen's own handler: deleted once that has returned.
    QWidget* done = m_download;
    // Cleared before the deferred deletion, so a new request can build a fresh screen meanwhile.
    m_download = nullptr;
    // A main screen exists here only if the download was requested from it; after a startup
    // download it is created now.
    if (m_home) {
        m_stack->setCurrentWidget(m_home);
        if (outcome == DownloadScreen::Outcome::downloaded) m_home->state().reloadCatalogue();
        // The stage keys are the main screen's again.
        m_home->setFocus(Qt::OtherFocusReason);
    } else {
        openHome();
    }
    if (done) done->deleteLater();
}

void InitScreen::openHome() {
    m_home = new HomeScreen(m_context, this);
    connect(m_home, &HomeScreen::soundsDownloadRequested, this, &InitScreen::openDownload);
    m_stack->addWidget(m_home);
    m_stack->setCurrentWidget(m_home);
}

}  // namespace velmora
