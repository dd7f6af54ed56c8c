/*
 * Keeps a combo box in step with a list of devices and reports what the user picks, without
 * adopting it. Both the constructor and setDevices() store the devices and run fill(), which
 * rebuilds the rows, selects the current device, shortens the names and colours the closed box. A
 * pick takes the opposite path: picked() finds the device by its id, puts the old selection back
 * and emits deviceChosen(). The selection moves once the owner passes a new current device to
 * setDevices().
 */
#include "widgets/mixer/device_selector.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/kit/drop_down_style.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {
constexpr QRgb kTitle = kit::kText;
constexpr QRgb kDefaultDevice = kit::kLedGreen;
constexpr QRgb kOtherDevice = kit::kText;
constexpr int kSpacing = 6;
constexpr int kNameSize = 10;
constexpr int kListInset = 12;  // the popup's own item padding, so its names fit as well
// addItem() files its user data under Qt::UserRole, so this has to stay the same role for the id
// lookups to work.
constexpr int kIdRole = Qt::UserRole;
// Holds the uncut name, since elideNames() overwrites the text that the row displays.
constexpr int kNameRole = Qt::UserRole + 1;

QString listStyle() {
    return QStringLiteral(
               "QComboBox { background: %1; border: 1px solid %2; border-radius: 3px;"
               " padding: 4px 6px; }"
               "QComboBox::drop-down { border: none; width: 16px; }"
               "QComboBox QAbstractItemView { background: %3; border: 1px solid %2;"
               " selection-background-color: %4; outline: none; }"
               "QComboBox QAbstractItemView::item { min-height: 24px; padding: 0 6px; }")
        .arg(kit::styleColour(kit::kKeyWell), kit::styleColour(kit::kFrameBorder),
             kit::styleColour(kit::kModuleFill), kit::styleColour(kit::kKeyFace));
}

QColor nameColour(bool isDefault) {
    return QColor::fromRgba(isDefault ? kDefaultDevice : kOtherDevice);
}

// Keeps an entry's own colour under the highlight, so the default device stays green and no
// name turns into the palette's dark highlighted text.
class OwnColourDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call has to run first: it copies the entry's foreground colour into the Text
        // brush, which the next line reuses for the highlighted state.
        QStyledItemDelegate::initStyleOption(option, index);
        option->palette.setBrush(QPalette::HighlightedText, option->palette.brush(QPalette::Text));
    }
};
}  // namespace

DeviceSelector::DeviceSelector(std::vector<PlaybackDevice> devices,
                               std::optional<PlaybackDevice> currentDevice, QWidget* parent)
    : SectionFrame(parent),
      m_devices(std::move(devices)),
      m_current(std::move(currentDevice)),
      m_list(new QComboBox(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    auto* caption =
        styledLabel(QStringLiteral("OUTPUT"), DisplayFonts::monospace(9, QFont::Bold, 1.5),
                    QColor::fromRgba(kTitle), this);
    column->addWidget(caption);

    m_list->setObjectName(QStringLiteral("deviceList"));
    // The stage keys belong to the screen; the open list still takes them while it is open.
    m_list->setFocusPolicy(Qt::NoFocus);
    DropDownStyle::applyTo(m_list);
    // Long device names must not widen the panel: the list takes the width it is given.
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With this size policy the width hint follows the minimum length of one character instead of
    // the longest name.
    m_list->setMinimumContentsLength(1);
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_list->setFont(DisplayFonts::monospace(kNameSize, QFont::Medium));
    m_list->view()->setFont(m_list->font());
    m_list->view()->setTextElideMode(Qt::ElideRight);
    m_list->setItemDelegate(new OwnColourDelegate(m_list));
    m_list->setStyleSheet(listStyle());
    m_list->installEventFilter(this);
    column->addWidget(m_list);

    // activated comes from the user's choice, not from setCurrentIndex(), and also when the entry
    // already shown is picked again.
    connect(m_list, &QComboBox::activated, this, &DeviceSelector::picked);
    fill();
}

void DeviceSelector::setDevices(std::vector<PlaybackDevice> devices,
                                std::optional<PlaybackDevice> currentDevice) {
    m_devices = std::move(devices);
    m_current = std::move(currentDevice);
    fill();
}

void DeviceSelector::fill() {
    // Clearing and refilling moves the current index several times; blocking the signals keeps
    // those steps from looking like changes to anyone listening to the list.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const PlaybackDevice& device : m_devices) {
        const QString name = QString::fromStdString(device.name);
        m_list->addItem(name, device.id);
        const int row = m_list->count() - 1;
        m_list->setItemData(row, name, kNameRole);
        m_list->setItemData(row, name, Qt::ToolTipRole);
        m_list->setItemData(row, nameColour(device.isDefault), Qt::ForegroundRole);
    }
    // The order counts: the rows must exist before one can be selected, and showChosenColour()
    // reads the colour of the row selected here.
    m_list->setCurrentIndex(chosenRow());
    elideNames();
    showChosenColour();
}

int DeviceSelector::chosenRow() const {
    if (m_devices.empty()) return -1;
    // A current device missing from the list leaves nothing chosen rather than a wrong name.
    return m_current ? m_list->findData(m_current->id, kIdRole) : 0;
}

void DeviceSelector::elideNames() {
    QStyleOptionComboBox option;
    option.initFrom(m_list);
    // Asks the style for the text area, so the arrow and the padding from the style sheet are left
    // out of the width.
    const QRect field = m_list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, m_list);
    // A field of 150 pixels leaves 138 for the name. The lower bound of 1 covers a list narrower
    // than the inset, which would otherwise give zero or a negative width.
    const int width = std::max(1, field.width() - kListInset);
    const QFontMetrics metrics(m_list->font());
    const QSignalBlocker quiet(m_list);
    for (int row = 0; row < m_list->count(); ++row) {
        // Each cut starts from the full name; shortening the displayed text again would never
        // bring letters back when the list grows wider.
        const QString name = m_list->itemData(row, kNameRole).toString();
        m_list->setItemText(row, metrics.elidedText(name, Qt::ElideRight, width));
    }
}

void DeviceSelector::showChosenColour() {
    // The closed list draws its text in the palette colour, not the entry's own.
    const int row = m_list->currentIndex();
    // With nothing selected, currentIndex() is -1 and there is no entry to read a colour from, so
    // the ordinary one is used.
    const QColor colour = row >= 0 ? m_list->itemData(row, Qt::ForegroundRole).value<QColor>()
                                   : QColor::fromRgba(kOtherDevice);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    m_list->setPalette(palette);
}

void DeviceSelector::picked(int index) {
    if (index < 0) return;
    const int id = m_list->itemData(index, kIdRole).toInt();
    for (const PlaybackDevice& device : m_devices) {
        if (device.id != id) continue;
        // Until the owner rebuilds, the list shows what it was given.
        const PlaybackDevice chosen = device;
        {
            const QSignalBlocker quiet(m_list);
            // The combo box has already switched to the picked row by now; this returns it to the
            // row of m_current, with signals blocked so that the correction goes unnoticed.
            m_list->setCurrentIndex(chosenRow());
        }
        showChosenColour();
        emit deviceChosen(chosen);
        // Leaving at once also matters for the loop: after the signal m_devices may hold other
        // devices, and its iterator would no longer be valid.
        return;
    }
}

bool DeviceSelector::eventFilter(QObject* watched, QEvent* event) {
    // The filter runs before the list's own handler, so returning true means the wheel event never
    // reaches it.
    if (watched == m_list && event->type() == QEvent::Wheel) return true;
    // The new size is already in place when this event arrives, so the names can be cut to it
    // right away. The event then goes on to the list as usual.
    if (watched == m_list && event->type() == QEvent::Resize) elideNames();
    return SectionFrame::eventFilter(watched, event);
}

}  // namespace velmora
