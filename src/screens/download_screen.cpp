/*
 * Runs the first-run download page as a small state machine: handlers change the state struct,
 * then one refresh function redraws the widgets from it. Showing the page looks up the notes
 * folder on a worker thread, while the main button starts an attempt whose progress and end come
 * back through callbacks. Success or skipping must first store its preference flag, and only then
 * is the owner told to leave. A failure puts a notice in the state and frees the buttons for
 * another attempt. Each attempt has its own network client and service, which are let go together
 * when it ends.
 */
#include "screens/download_screen.h"

#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "build_settings.h"
#include "desktop/app_context.h"
#include "desktop/display_fonts.h"
#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "services/notes_path_service.h"
#include "widgets/kit/linear_progress_bar.h"
#include "widgets/kit/palette.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {

// These are keys of stored preferences: under a changed name, a flag saved by an earlier run would
// no longer be found.
const QString kDownloadedFlag = QStringLiteral("notes_downloaded");
const QString kSkippedFlag = QStringLiteral("notes_skipped");

const QColor kErrorRed = QColor::fromRgba(kit::kLampRed);
const QColor kDimmedText = QColor::fromRgba(kit::kDimText);

constexpr int kTitlePixelSize = 44;
constexpr qreal kTitleLetterSpacing = 6;
constexpr int kCaptionPixelSize = 14;
constexpr int kBodyPixelSize = 15;
constexpr int kFolderPixelSize = 12;
constexpr int kColumnSpacing = 14;
constexpr int kPagePadding = 24;
constexpr int kColumnStretch = 8;
constexpr int kErrorLineSpacing = 4;

// The font starts from the parent's, so the family is inherited and only the size is set here.
// Word wrap lets long messages grow downwards inside the capped column.
QLabel* makeLabel(const QString& text, const QColor& color, int pixelSize, QWidget* parent) {
    QFont font = parent->font();
    font.setPixelSize(pixelSize);
    auto* label = styledLabel(text, font, color, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Writes a colour as a style sheet value. The alpha runs from 0 to 255, so 28 is about 11 percent
// opaque and 110 about 43 percent.
QString rgba(const QColor& color, int alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

}  // namespace

DownloadScreen::DownloadScreen(AppContext& context, std::function<void(Outcome)> leave,
                               QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_leave(std::move(leave)),
      m_settings(DownloadService::defaultSettings()) {
    setObjectName(QStringLiteral("DownloadScreen"));

    auto* column = new QWidget(this);
    column->setMaximumWidth(kColumnMaxWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kColumnSpacing);

    auto* title =
        styledLabel(QStringLiteral("VELMORA"),
                    DisplayFonts::display(kTitlePixelSize, QFont::Bold, kTitleLetterSpacing),
                    theme::kAccentRed, column);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);

    auto* caption = makeLabel(QStringLiteral("by ") + QString::fromUtf8(build::kDeveloperName),
                              theme::kSmallText, kCaptionPixelSize, column);
    caption->setObjectName(QStringLiteral("caption"));
    // font() hands out a copy, so the italic takes effect only once the font is set back on the
    // label.
    QFont captionFont = caption->font();
    captionFont.setItalic(true);
    caption->setFont(captionFont);

    auto* explanation = makeLabel(
        QStringLiteral(
            "Na primeira execucao, os sons sao baixados uma vez e salvos neste computador."),
        theme::kBodyText, kBodyPixelSize, column);
    explanation->setObjectName(QStringLiteral("explanation"));

    // Starts without text and stays hidden until the folder lookup answers. The text can be
    // selected so that the path can be copied.
    m_folderLine = makeLabel({}, kDimmedText, kFolderPixelSize, column);
    m_folderLine->setObjectName(QStringLiteral("folderLine"));
    m_folderLine->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_errorBox = new QFrame(column);
    m_errorBox->setObjectName(QStringLiteral("errorBox"));
    // The id selector limits the background and border to this frame; a bare rule would also reach
    // the labels inside it.
    m_errorBox->setStyleSheet(QStringLiteral("#errorBox { background: %1; border: 1px solid %2; "
                                             "border-radius: 8px; }")
                                  .arg(rgba(kErrorRed, 28), rgba(kErrorRed, 110)));
    auto* errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(12, 10, 12, 10);
    errorLayout->setSpacing(kErrorLineSpacing);
    m_errorText = makeLabel({}, kErrorRed, kBodyPixelSize, m_errorBox);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    QFont whatFont = m_errorText->font();
    whatFont.setBold(true);
    m_errorText->setFont(whatFont);
    m_errorAdvice = makeLabel({}, kErrorRed, kCaptionPixelSize, m_errorBox);
    m_errorAdvice->setObjectName(QStringLiteral("errorAdvice"));
    errorLayout->addWidget(m_errorText);
    errorLayout->addWidget(m_errorAdvice);

    m_progressBar = new LinearProgressBar(theme::kAccentRed, column);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));

    m_mainButton = new QPushButton(column);
    m_mainButton->setObjectName(QStringLiteral("mainButton"));
    m_mainButton->setCursor(Qt::PointingHandCursor);
    // The numbers follow the order of the arguments, not their order in the sheet: %5 is the
    // normal text colour, while %3 and %4 are the background and text of the disabled button. Keep
    // both lists in step when adding a colour.
    m_mainButton->setStyleSheet(
        QStringLiteral("#mainButton { background: %1; color: %5; border: none; border-radius: 8px;"
                       " padding: 12px 24px; font-size: 15px; font-weight: bold; }"
                       "#mainButton:hover { background: %2; }"
                       "#mainButton:disabled { background: %3; color: %4; }")
            .arg(theme::kAccentRed.name(), theme::kAccentRed.lighter(115).name(),
                 rgba(theme::kAccentRed, 80), theme::kSmallText.name(),
                 QColor(kit::kTextOnColour).name()));
    connect(m_mainButton, &QPushButton::clicked, this, &DownloadScreen::startAttempt);

    m_skipButton = new QPushButton(QStringLiteral("Continuar sem sons"), column);
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    m_skipButton->setCursor(Qt::PointingHandCursor);
    m_skipButton->setFlat(true);
    m_skipButton->setStyleSheet(
        QStringLiteral("#skipButton { color: %1; border: none; padding: 8px; font-size: 14px; }"
                       "#skipButton:hover { color: %2; text-decoration: underline; }")
            .arg(theme::kSmallText.name(), theme::kBodyText.name()));
    connect(m_skipButton, &QPushButton::clicked, this, &DownloadScreen::skip);

    layout->addWidget(title);
    layout->addWidget(caption);
    layout->addSpacing(kColumnSpacing);
    layout->addWidget(explanation);
    layout->addWidget(m_folderLine);
    layout->addWidget(m_errorBox);
    layout->addWidget(m_progressBar);
    layout->addSpacing(kColumnSpacing / 2);
    layout->addWidget(m_mainButton);
    layout->addWidget(m_skipButton, 0, Qt::AlignHCenter);

    // The column takes most of a row and is capped by its maximum width; the margins share
    // whatever is left, which keeps it centred.
    auto* row = new QHBoxLayout;
    // With stretches of 1, 8 and 1, a row 400 pixels wide gives the column about 320. At 1000
    // pixels its share would be 800, so the cap of 480 applies and each side gets about 260.
    row->addStretch(1);
    row->addWidget(column, kColumnStretch);
    row->addStretch(1);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    page->addStretch(1);
    page->addLayout(row);
    page->addStretch(1);

    // Must come after all the widgets exist, since it uses their pointers, which have no value
    // before that. It also gives the page its first look: no folder, no error box, no bar.
    refresh();
}

DownloadScreen::~DownloadScreen() = default;

void DownloadScreen::setDownloadSettings(DownloadService::Settings settings) {
    m_settings = std::move(settings);
}

void DownloadScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears; the flag keeps the lookup to the first
    // one.
    if (!m_folderRequested) requestFolderPath();
}

void DownloadScreen::requestFolderPath() {
    // Set before the work starts and not cleared on failure, so a failed lookup is not repeated by
    // this screen.
    m_folderRequested = true;
    // Carries the outcome back from the worker: a path on success, or no path and the error text.
    struct Answer {
        std::optional<QString> path;
        QString error;
    };
    // A child of the screen: destroying the screen drops the answer.
    auto* watcher = new QFutureWatcher<Answer>(this);
    // Connected before the future is set below, so a lookup that ends at once cannot finish
    // unnoticed. The watcher lives in the UI thread, so this handler may touch widgets.
    connect(watcher, &QFutureWatcher<Answer>::finished, this, [this, watcher] {
        const Answer answer = watcher->result();
        // Deletion is deferred because this code runs inside the watcher's own signal.
        watcher->deleteLater();
        if (!answer.path) {
            // The folder line is simply not shown; the download creates the folder or fails.
            logDebug(QStringLiteral("[Download] Could not get the notes folder: ") + answer.error);
            return;
        }
        m_state.folderPath = answer.path;
        refresh();
    });
    // Runs on a pool thread and captures nothing, so it can outlast the screen without touching
    // it. Exceptions become an error text here; otherwise they would resurface in the UI thread
    // when the result is read.
    watcher->setFuture(QtConcurrent::run([]() -> Answer {
        try {
            return {getNotesDirectoryPath(), {}};
        } catch (const std::exception& error) {
            return {std::nullopt, QString::fromUtf8(error.what())};
        }
    }));
}

void DownloadScreen::startAttempt() {
    // The button is disabled during an attempt, but this check holds the rule of one attempt at a
    // time for any caller.
    if (m_state.downloading) return;
    m_state.downloading = true;
    // Clearing the old error and progress before the refresh hides the last notice and returns the
    // bar to its indefinite form.
    m_state.error.reset();
    m_state.progress = 0;
    refresh();

    releaseAttempt();
    m_client = std::make_unique<QNetworkAccessManager>();
    m_service = std::make_unique<DownloadService>(*m_client, m_settings);
    // The service is owned by this screen and calls nothing once destroyed; the guards cover
    // the screen being on its way out while a report is delivered.
    const QPointer<DownloadScreen> self(this);
    m_service->downloadAndExtract(
        [self](const DownloadProgress& progress) {
            if (self) self->applyProgress(progress);
        },
        [self](const std::optional<DownloadFailure>& failure) {
            if (self) self->finishAttempt(failure);
        });
}

// Only updates what is shown. Even when the progress carries an error, the attempt counts as
// running until finishAttempt is called, so the buttons stay locked.
void DownloadScreen::applyProgress(const DownloadProgress& progress) {
    if (progress.error) {
        m_state.error = DownloadFailureNotice::forFailure(*progress.error);
    } else if (progress.done) {
        m_state.progress = 1;
    } else {
        // 30 bytes received of 120 give 0.25. A total below 1 means no fraction can be worked out;
        // 0 then selects the indefinite bar and avoids a division by zero.
        m_state.progress = progress.total >= 1 ? static_cast<double>(progress.received) /
                                                     static_cast<double>(progress.total)
                                               : 0;
    }
    refresh();
}

void DownloadScreen::finishAttempt(const std::optional<DownloadFailure>& failure) {
    // Deletion is only scheduled here, so the service outlives this call and `failure` can still
    // be read below, even if it belongs to the service.
    releaseAttempt();
    if (failure) {
        showFailure(DownloadFailureNotice::forFailure(*failure), failure->logText());
        return;
    }
    QString storeError;
    // The flag is stored before leaving. If that fails, the attempt is shown as failed although
    // the sounds arrived, and trying again starts a whole new attempt.
    if (!storeFlag(kDownloadedFlag, storeError)) {
        showFailure(DownloadFailureNotice::forUnsavedPreference(),
                    QStringLiteral("storing \"notes_downloaded\": ") + storeError);
        return;
    }
    // On success `downloading` stays true, so the buttons remain locked while the owner switches
    // screens. Nothing may follow this call that uses the screen, as the owner may dispose of it.
    if (m_leave) m_leave(Outcome::downloaded);
}

// The single way back from a running attempt to a usable page: clearing `downloading` is what
// enables the main button and brings the skip button back.
void DownloadScreen::showFailure(const DownloadFailureNotice& notice, const QString& logText) {
    logDebug(QStringLiteral("[Download] Failed: ") + logText);
    m_state.downloading = false;
    m_state.error = notice;
    refresh();
}

void DownloadScreen::skip() {
    if (m_state.downloading) return;
    QString error;
    if (!storeFlag(kSkippedFlag, error)) {
        // Leaving without the flag would bring this screen back at every start.
        logDebug(QStringLiteral("[Download] Could not store \"notes_skipped\": ") + error);
        return;
    }
    if (m_leave) m_leave(Outcome::skipped);
}

// Writes true under the key; on false, `error` holds the text that callers put in the log.
bool DownloadScreen::storeFlag(const QString& key, QString& error) {
    return m_context.preferences().setBoolean(key, true, &error);
}

void DownloadScreen::releaseAttempt() {
    // Called from inside the service's own handler: deleted once that call has returned.
    if (m_service) m_service.release()->deleteLater();
    // Scheduled after the service, which holds a reference to this client; deferred deletions run
    // in the order they were posted.
    if (m_client) m_client.release()->deleteLater();
}

// Sets every changing widget from the state alone, so it can be called after any change and
// repeated without effect. A new state field needs its line here to become visible.
void DownloadScreen::refresh() {
    m_folderLine->setVisible(m_state.folderPath.has_value());
    if (m_state.folderPath) m_folderLine->setText(QStringLiteral("Pasta: ") + *m_state.folderPath);

    m_errorBox->setVisible(m_state.error.has_value());
    m_errorText->setText(m_state.error ? m_state.error->what : QString());
    m_errorAdvice->setText(m_state.error ? m_state.error->advice : QString());

    m_progressBar->setVisible(m_state.downloading);
    // No fraction means the indefinite bar, so an attempt without a known size still shows
    // activity rather than a bar stuck at zero.
    m_progressBar->setFraction(m_state.progress > 0 ? std::optional<double>(m_state.progress)
                                                    : std::nullopt);

    // The label depends on the error, not on past attempts: once a retry clears the error, it
    // reads "Baixar sons" again.
    m_mainButton->setText(m_state.error ? QStringLiteral("Tentar novamente")
                                        : QStringLiteral("Baixar sons"));
    m_mainButton->setEnabled(!m_state.downloading);
    m_skipButton->setVisible(!m_state.downloading);
}

}  // namespace velmora
