/*
 * Runs a two-step prompt inside the main window: one question, then the page built for the chosen
 * answer. Each page is a plain widget placed by hand in m_viewport; resizeToPage() measures it and
 * brings the dialog to that height, at once or through m_heightAnimation, while applyHeight()
 * keeps it centred. showEvent() puts up the barrier and takes the focus, hideEvent() removes the
 * barrier and accept() gives the focus back. For the donation key, m_state, m_keyBox and
 * m_copiedNotice together carry the copy confirmation.
 */
#include "widgets/dialogs/blessing_dialog.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "desktop/display_fonts.h"
#include "platform/debug_log.h"
#include "widgets/dialogs/blessing_button.h"
#include "widgets/dialogs/copyable_text.h"
#include "widgets/dialogs/emoji_text.h"
#include "widgets/dialogs/modal_barrier.h"
#include "widgets/dialogs/transient_notice.h"
#include "widgets/kit/framed_box.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"
#include "widgets/kit/symbol_icon.h"

namespace velmora {
namespace {

const QColor kMuted = QColor::fromRgba(kit::kMutedText);
const QColor kConfirmGreen = QColor::fromRgba(kit::kLedGreen);
const QColor kDialogBorder = QColor::fromRgba(kit::kDialogBorder);
const QColor kWellFill = QColor::fromRgba(kit::kKeyWell);
const QColor kWellBorder = QColor::fromRgba(kit::kRaisedBorder);
const QColor kNameText = QColor::fromRgba(kit::kNameText);

constexpr qreal kDialogRadius = 16;
constexpr int kBorder = 1;
constexpr int kMargin = 28;
constexpr int kQrSide = 180;
constexpr int kQrCardPadding = 10;
constexpr int kBadgeSide = 64;
constexpr qreal kTitlePixelSize = 20;
constexpr qreal kTitleLetterSpacing = 3;
constexpr qreal kBodyPixelSize = 15;
constexpr qreal kMutedPixelSize = 13;
constexpr qreal kEmojiPixelSize = 44;

QFont pixelFont(qreal pixelSize, int weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Plain text keeps a configured value such as the developer's name from being read as markup if it
// contains a character like "<".
QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour) {
    auto* label = styledLabel(text, font, colour);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* emojiLabel(const QString& emoji) {
    auto* label = new QLabel(withColourEmoji(emoji));
    label->setTextFormat(Qt::RichText);
    label->setFont(pixelFont(kEmojiPixelSize));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* titleLabel(const QString& text) {
    return textLabel(text, DisplayFonts::display(kTitlePixelSize, QFont::Bold, kTitleLetterSpacing),
                     theme::kAccentRed);
}

// The margin comes to 27, which with the border makes 28 from the dialog's edge. Content is then
// 364 wide: 420 less 2 for the border and 54 for the margins.
QVBoxLayout* pageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    // The viewport already sits inside the one-pixel border.
    layout->setContentsMargins(kMargin - kBorder, kMargin - kBorder, kMargin - kBorder,
                               kMargin - kBorder);
    layout->setSpacing(0);
    return layout;
}

// Scales to device pixels and then tags the pixmap with the ratio, so it stays sharp and still
// takes up kQrSide on screen: at a ratio of 1.5 it is 270 pixels wide and shows as 180. A file
// that fails to load is logged and gives a null pixmap.
QPixmap loadQrImage(const QString& path, qreal pixelRatio) {
    QPixmap image(path);
    if (image.isNull()) {
        logDebug(QStringLiteral("[Blessing] Donation QR image could not be loaded: ") + path);
        return {};
    }
    const int side = qRound(kQrSide * pixelRatio);
    image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

}  // namespace

BlessingDialog::BlessingDialog(QWidget* parent, BlessingSettings settings,
                               OneShotScheduler scheduler)
    // A child of the window rather than a window of its own: it needs no compositor for its
    // rounded corners and no window manager to keep it above the screen.
    : QWidget(parent ? parent->window() : nullptr),
      m_settings(std::move(settings)),
      m_scheduler(std::move(scheduler)),
      m_viewport(new QWidget(this)),
      m_heightAnimation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("BlessingDialog"));
    // The dialog itself holds the focus so no button is armed for a stray Space or Enter.
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(kWidth);

    // The common CSS-style ease-in-out curve, not Qt's steeper InOutCubic.
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment({0.42, 0.0}, {0.58, 1.0}, {1.0, 1.0});
    m_heightAnimation->setEasingCurve(easeInOut);
    m_heightAnimation->setDuration(static_cast<int>(kResizeDuration.count()));
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyHeight(value.toInt()); });

    // The page has to exist before resizeToPage(), which measures it through m_page. The dialog is
    // not visible yet, so its first height is set without animation.
    m_page = buildQuestionPage();
    resizeToPage(false);
    // The main window may still be settling into full screen when the dialog opens.
    if (parentWidget()) parentWidget()->installEventFilter(this);
}

BlessingDialog::~BlessingDialog() {
    // Covers a dialog destroyed while still shown, since by the time the QWidget destructor hides
    // it hideEvent() is no longer reached. After a normal close the QPointer is already null and
    // this does nothing.
    delete m_barrier;
}

void BlessingDialog::accept() {
    if (m_closed) return;
    // Set before hide(), because hiding a focused widget calls focusNextPrevChild(), which refuses
    // to move the focus until this flag is true. It also makes a second call return early, so
    // finished() is emitted once.
    m_closed = true;
    hide();
    // Comes after hide(), so it overrides whichever widget the focus chain picked. The pointer is
    // null if nothing outside the dialog had the focus or that widget has since been destroyed.
    if (m_previousFocus) m_previousFocus->setFocus(Qt::OtherFocusReason);
    // Emitted last, when the barrier is gone and the focus is back, so that a receiver finds the
    // main window usable again.
    emit finished();
}

bool BlessingDialog::eventFilter(QObject* watched, QEvent* event) {
    // Passing the current height only recentres the dialog, so a running height animation carries
    // on undisturbed. The event is watched, not consumed: the window still handles its own resize.
    if (event->type() == QEvent::Resize && watched == parentWidget()) applyHeight(height());
    return QWidget::eventFilter(watched, event);
}

void BlessingDialog::showEvent(QShowEvent* event) {
    // Without a parent window there is nothing to dim and m_barrier stays null. The barrier is
    // shown before raise(), so the dialog ends up above it and not underneath.
    if (parentWidget() && !m_barrier) m_barrier = new ModalBarrier(parentWidget());
    if (m_barrier) m_barrier->show();
    raise();
    applyHeight(height());
    QWidget::showEvent(event);
    // The window's focus widget, even while another window is active.
    QWidget* focused = window()->focusWidget();
    // A widget inside the dialog is not recorded, otherwise accept() would hand the focus back to
    // something it has just hidden.
    if (focused && focused != this && !isAncestorOf(focused)) m_previousFocus = focused;
    setFocus(Qt::OtherFocusReason);
}

void BlessingDialog::hideEvent(QHideEvent* event) {
    // Deleting through the QPointer also clears it, so a later showEvent() builds a new barrier.
    delete m_barrier;
    QWidget::hideEvent(event);
}

// An accepted key event stops here; an ignored one would travel on to the parent window.
void BlessingDialog::keyPressEvent(QKeyEvent* event) {
    // No key reaches the stage while the dialog is open, and none answers it: only a click does.
    event->accept();
}

// Qt passes Tab from a child widget up through its parents, so this one override holds the focus
// for the buttons as well. Returning true reports the key as handled although the focus has not
// moved.
bool BlessingDialog::focusNextPrevChild(bool next) {
    // Once closed, hiding moves the keys on along the chain like any widget.
    return m_closed ? QWidget::focusNextPrevChild(next) : true;
}

// Ignoring the event makes close() leave the dialog visible. accept() is unaffected because it
// calls hide().
void BlessingDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void BlessingDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kit::paintFramedBox(painter, rect(), theme::kSurface, kDialogBorder, kDialogRadius, kBorder);
}

void BlessingDialog::resizeEvent(QResizeEvent* event) {
    m_viewport->setGeometry(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
    QWidget::resizeEvent(event);
}

// The layout caches its size hints, so they are dropped first to count a label that was shown or
// hidden a moment ago. The hint includes the page margins but not the border, which is added here:
// a page of 338 needs a dialog of 340.
int BlessingDialog::targetHeight() const {
    m_page->layout()->invalidate();
    return m_page->layout()->totalSizeHint().height() + 2 * kBorder;
}

// The rectangle is in the coordinates setGeometry() expects: the parent's own for a child widget,
// the screen's for a dialog without a parent. The last fallback, for when no screen is known, has
// the dialog's own size and so places it at the origin.
QRect BlessingDialog::anchorRect() const {
    if (parentWidget()) return parentWidget()->rect();
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    return shownOn ? shownOn->availableGeometry() : QRect(0, 0, kWidth, height());
}

// Every height change goes through here, so the dialog grows and shrinks evenly about its centre.
// In a 1920 by 1080 window a height of 400 gives x = 750 and y = 340.
void BlessingDialog::applyHeight(int newHeight) {
    const QRect anchor = anchorRect();
    setGeometry(anchor.x() + (anchor.width() - kWidth) / 2,
                anchor.y() + (anchor.height() - newHeight) / 2, kWidth, newHeight);
}

void BlessingDialog::resizeToPage(bool animated) {
    const int target = targetHeight();
    // The page keeps its natural height while the dialog grows or shrinks around it, so the
    // animation reveals or clips the content instead of squeezing it.
    m_page->setGeometry(0, 0, kWidth - 2 * kBorder, target - 2 * kBorder);
    // A running animation would go on towards its old end value and undo the new height, so it is
    // stopped even when the height is then set directly.
    m_heightAnimation->stop();
    if (!animated || !isVisible() || height() == target) {
        applyHeight(target);
        return;
    }
    // Starts from the present height, which may lie halfway through the animation just stopped, so
    // the dialog does not jump.
    m_heightAnimation->setStartValue(height());
    m_heightAnimation->setEndValue(target);
    m_heightAnimation->start();
}

void BlessingDialog::showPage(BlessingPage page) {
    // Pages only move forward from the question; there is no way back to it.
    if (m_closed || m_state.page != BlessingPage::question || page == BlessingPage::question) {
        return;
    }
    m_state.page = page;
    // The button that asked for this page belongs to the old one and is still in its click.
    m_page->hide();
    m_page->deleteLater();
    m_keyBox = nullptr;
    m_copiedNotice = nullptr;
    m_page = page == BlessingPage::thankYou ? buildThankYouPage() : buildSuggestionPage();
    // A child added to a parent that is already visible stays hidden until shown. The question
    // page needs no such call, as it appears together with the dialog.
    m_page->show();
    resizeToPage(true);
}

void BlessingDialog::copyDonationKey() {
    QGuiApplication::clipboard()->setText(m_settings.donationKey);
    m_state.copied = true;
    showCopied();
    // Every click has its own timer and none is cancelled: the earliest pending one clears the
    // confirmation, even when a later click was more recent.
    m_scheduler(kConfirmationDuration, [guard = QPointer<BlessingDialog>(this)] {
        // The scheduler may run this after the dialog has been destroyed or closed, so the guard
        // is checked before any member is touched. With clicks at 0 and 1500 ms, the first timer
        // clears the confirmation at 2000 and the second, at 3500, finds it already cleared.
        if (!guard || guard->m_closed) return;
        guard->m_state.copied = false;
        guard->showCopied();
    });
}

void BlessingDialog::showCopied() {
    // The key box and the notice are created together on the thank-you page, so this one check
    // covers both.
    if (!m_keyBox) return;
    if (m_state.copied) {
        m_keyBox->setTrailingSymbol(Symbol::check, kConfirmGreen);
    } else {
        m_keyBox->setTrailingSymbol(Symbol::copy, kMuted);
    }
    m_copiedNotice->setVisible(m_state.copied);
    // A hidden label takes no room in the layout, so showing or hiding the notice changes the
    // page's natural height.
    resizeToPage(true);
}

// Leaves m_state alone: the confirmation is a notice over the window, so the page keeps its
// content and height.
void BlessingDialog::copyDeveloperEmail() {
    QGuiApplication::clipboard()->setText(m_settings.developerEmail);
    TransientNotice::show(noticeHost(), QStringLiteral("Email copiado!"), theme::kAccentRed,
                          kConfirmationDuration, m_scheduler);
}

QWidget* BlessingDialog::noticeHost() {
    return parentWidget() ? parentWidget() : this;
}

QWidget* BlessingDialog::buildQuestionPage() {
    auto* page = new QWidget(m_viewport);
    page->setObjectName(QStringLiteral("questionPage"));
    QVBoxLayout* layout = pageLayout(page);

    auto* badge = new SymbolIcon(Symbol::heart, theme::kAccentRed, kBadgeSide);
    QColor badgeFill = theme::kAccentRed;
    badgeFill.setAlphaF(0.14f);
    QColor badgeRing = theme::kAccentRed;
    badgeRing.setAlphaF(0.45f);
    badge->setBadge(badgeFill, badgeRing);
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(titleLabel(QStringLiteral("VELMORA")));
    layout->addSpacing(14);
    layout->addWidget(textLabel(QStringLiteral("O Velmora tem sido uma\nbênção pra você?"),
                                pixelFont(kBodyPixelSize + 2), theme::kBodyText));
    layout->addSpacing(26);

    auto* answers = new QHBoxLayout;
    answers->setSpacing(12);
    // Buttons and labels are created without a parent; the page becomes their owner once the
    // layouts holding them are attached to it. Equal stretch factors share the row between the two
    // answers.
    auto* yes = new BlessingButton(true, QStringLiteral("SIM! 🙌"));
    connect(yes, &BlessingButton::clicked, this, [this] { showPage(BlessingPage::thankYou); });
    answers->addWidget(yes, 1);
    auto* notYet = new BlessingButton(false, QStringLiteral("AINDA NÃO"));
    connect(notYet, &BlessingButton::clicked, this, [this] { showPage(BlessingPage::suggestion); });
    answers->addWidget(notYet, 1);
    layout->addLayout(answers);
    return page;
}

// The button has no parent yet, so the caller must add it to a page's layout, which then owns it.
BlessingButton* BlessingDialog::closeButton() {
    auto* close = new BlessingButton(true, QStringLiteral("FECHAR"));
    connect(close, &BlessingButton::clicked, this, &BlessingDialog::accept);
    return close;
}

QWidget* BlessingDialog::buildThankYouPage() {
    auto* page = new QWidget(m_viewport);
    page->setObjectName(QStringLiteral("thankYouPage"));
    QVBoxLayout* layout = pageLayout(page);

    layout->addWidget(emojiLabel(QStringLiteral("☕")));
    layout->addSpacing(10);
    layout->addWidget(titleLabel(QStringLiteral("MUITO OBRIGADO!")));
    layout->addSpacing(14);
    layout->addWidget(textLabel(
        QStringLiteral("Fico feliz que o Velmora esteja\nte ajudando nos seus ministérios!"),
        pixelFont(kBodyPixelSize), theme::kBodyText));
    layout->addSpacing(10);
    layout->addWidget(
        textLabel(QStringLiteral("Se quiser pagar um café pro\ndesenvolvedor, use o PIX abaixo:"),
                  pixelFont(kMutedPixelSize), kMuted));
    layout->addSpacing(18);

    auto* qrCard = new QFrame;
    qrCard->setObjectName(QStringLiteral("qrCard"));
    // The selector names the card because QLabel is itself a QFrame: a bare QFrame rule would also
    // style the image label inside.
    qrCard->setStyleSheet(QStringLiteral("QFrame#qrCard { background: %1; border-radius: 12px; }")
                              .arg(kit::styleColour(kit::kQrCardFill)));
    // 180 for the image plus 10 of padding on each side makes a card of 200. It has no layout, so
    // the image label is positioned by hand.
    qrCard->setFixedSize(kQrSide + 2 * kQrCardPadding, kQrSide + 2 * kQrCardPadding);
    auto* qrImage = new QLabel(qrCard);
    qrImage->setObjectName(QStringLiteral("qrImage"));
    qrImage->setGeometry(kQrCardPadding, kQrCardPadding, kQrSide, kQrSide);
    qrImage->setAlignment(Qt::AlignCenter);
    // A missing image leaves the white card empty rather than showing a broken picture.
    qrImage->setPixmap(loadQrImage(m_settings.qrImagePath, devicePixelRatioF()));
    layout->addWidget(qrCard, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    layout->addWidget(textLabel(QStringLiteral("CHAVE PIX"),
                                DisplayFonts::monospace(11, QFont::Bold, 2), kMuted));
    layout->addSpacing(8);
    CopyableText::Look keyLook;
    keyLook.font = DisplayFonts::monospace(13, QFont::Normal);
    keyLook.text = theme::kBodyText;
    keyLook.fill = kWellFill;
    keyLook.border = kWellBorder;
    m_keyBox = new CopyableText(m_settings.donationKey, keyLook);
    m_keyBox->setObjectName(QStringLiteral("donationKeyBox"));
    m_keyBox->setTrailingSymbol(Symbol::copy, kMuted);
    connect(m_keyBox, &CopyableText::clicked, this, &BlessingDialog::copyDonationKey);
    layout->addWidget(m_keyBox);

    m_copiedNotice =
        textLabel(QStringLiteral("Chave copiada!"), pixelFont(12, QFont::Bold), kConfirmGreen);
    m_copiedNotice->setObjectName(QStringLiteral("copiedNotice"));
    // The gap above the notice is part of the label and disappears with it, whereas spacing added
    // to the layout would remain while the notice is hidden.
    m_copiedNotice->setContentsMargins(0, 8, 0, 0);
    // Still false at this point, since the key can only be copied from the box just created.
    // Hiding the label explicitly keeps it hidden when the page is shown.
    m_copiedNotice->setVisible(m_state.copied);
    layout->addWidget(m_copiedNotice);
    layout->addSpacing(22);

    layout->addWidget(closeButton());
    return page;
}

QWidget* BlessingDialog::buildSuggestionPage() {
    auto* page = new QWidget(m_viewport);
    page->setObjectName(QStringLiteral("suggestionPage"));
    QVBoxLayout* layout = pageLayout(page);

    layout->addWidget(emojiLabel(QStringLiteral("✉️")));
    layout->addSpacing(10);
    layout->addWidget(titleLabel(QStringLiteral("QUEREMOS MELHORAR!")));
    layout->addSpacing(14);
    layout->addWidget(textLabel(QStringLiteral("Sua opinião é muito importante!\nEnvie suas "
                                               "sugestões de melhoria\npor email para o "
                                               "desenvolvedor:"),
                                pixelFont(kBodyPixelSize), theme::kBodyText));
    layout->addSpacing(20);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("developerCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#developerCard { background: %1;"
                       " border: 1px solid %2; border-radius: 12px; }")
            .arg(kit::styleColour(kit::kInsetCardFill), kit::styleColour(kit::kKeyFace)));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 18, 16, 18);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(
        textLabel(m_settings.developerName, DisplayFonts::display(15, QFont::Bold, 2), kNameText));
    cardLayout->addSpacing(4);
    cardLayout->addWidget(textLabel(QStringLiteral("Desenvolvedor"), pixelFont(12), kMuted));
    cardLayout->addSpacing(14);

    CopyableText::Look chipLook;
    chipLook.font = pixelFont(13);
    chipLook.text = theme::kBodyText;
    chipLook.fill = QColor::fromRgba(kit::kAccentChipFill);
    chipLook.border = QColor::fromRgba(kit::kAccentChipBorder);
    // Half the height of 36, which makes the ends of the chip full semicircles.
    chipLook.radius = 18;
    chipLook.height = 36;
    chipLook.symbolSide = 16;
    chipLook.leading = Symbol::envelope;
    chipLook.leadingColour = theme::kAccentRed;
    chipLook.fillWidth = false;
    // Not kept in m_keyBox, which stays null on this page, so showCopied() has nothing to update
    // here.
    auto* chip = new CopyableText(m_settings.developerEmail, chipLook);
    chip->setObjectName(QStringLiteral("developerEmailChip"));
    chip->setTrailingSymbol(Symbol::copy, kMuted);
    connect(chip, &CopyableText::clicked, this, &BlessingDialog::copyDeveloperEmail);
    cardLayout->addWidget(chip, 0, Qt::AlignHCenter);
    layout->addWidget(card);
    layout->addSpacing(22);

    layout->addWidget(closeButton());
    return page;
}

}  // namespace velmora
