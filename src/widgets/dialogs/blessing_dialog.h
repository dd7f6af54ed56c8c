#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>

#include "widgets/dialogs/blessing_dialog_state.h"
#include "widgets/dialogs/blessing_settings.h"
#include "widgets/dialogs/one_shot_scheduler.h"

class QLabel;
class QVariantAnimation;

namespace velmora {

class BlessingButton;
class CopyableText;
class ModalBarrier;

// The feedback and donation prompt shown once per start over the main screen. It opens on the
// question page, moves forward to the thank-you or the suggestion page, and only its "FECHAR"
// button closes it: Escape and a click outside are ignored. It is drawn inside the main window,
// above a barrier that dims it and swallows clicks, and holds the keyboard while open; closing
// the window itself still ends the program. UI thread only.
class BlessingDialog : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 420;
    static constexpr std::chrono::milliseconds kResizeDuration{250};
    // How long a copy confirmation stays up.
    static constexpr std::chrono::milliseconds kConfirmationDuration{2000};

    // `parent` is the main window or any widget inside it: the dialog centres over that window,
    // dims it, and shows the e-mail notice at its bottom. `scheduler` runs the confirmation
    // timers (tests pass their own clock).
    explicit BlessingDialog(QWidget* parent = nullptr,
                            BlessingSettings settings = BlessingSettings::fromBuild(),
                            OneShotScheduler scheduler = realTimeScheduler());
    ~BlessingDialog() override;

    const BlessingDialogState& state() const { return m_state; }
    // The current page's natural height, where the dialog's height settles.
    int targetHeight() const;

  public slots:
    // "FECHAR": hides the dialog, gives the keys back and emits finished().
    void accept();

  signals:
    void finished();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // While open, Tab would hand the keys to the screen behind; they stay here.
    bool focusNextPrevChild(bool next) override;
    // Only "FECHAR" closes the dialog.
    void closeEvent(QCloseEvent* event) override;

  private:
    void showPage(BlessingPage page);
    void copyDonationKey();
    void copyDeveloperEmail();
    void showCopied();
    QWidget* buildQuestionPage();
    QWidget* buildThankYouPage();
    QWidget* buildSuggestionPage();
    BlessingButton* closeButton();
    void resizeToPage(bool animated);
    void applyHeight(int height);
    QRect anchorRect() const;
    QWidget* noticeHost();

    BlessingSettings m_settings;
    OneShotScheduler m_scheduler;
    BlessingDialogState m_state;
    bool m_closed = false;
    // Holds the page inside the dialog's border, so content cut off while the height animates
    // never paints over the frame.
    QWidget* m_viewport;
    QWidget* m_page = nullptr;
    CopyableText* m_keyBox = nullptr;
    QLabel* m_copiedNotice = nullptr;
    QVariantAnimation* m_heightAnimation;
    QPointer<ModalBarrier> m_barrier;
    // Where the keys were before the dialog took them.
    QPointer<QWidget> m_previousFocus;
};

}  // namespace velmora
