/*
 * Checks the panel for the remote control: what it shows for a given set of Inputs and which
 * signals its controls send. One test saves a picture of the panel and has an external reader
 * decode the QR code, comparing the result with the link. The others cover the states without a
 * code, switched off or refused with a problem, and the choices passed on to the owner.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "widget_test_env.h"
#include "widgets/kit/qr_code_view.h"
#include "widgets/remote/remote_panel.h"

namespace velmora {
namespace {

class RemotePanelTest : public test::WidgetTest {};

// Address and token in one link: the address may also appear as text, while the token must appear
// only inside the code.
constexpr const char* kLink = "http://192.168.0.20:8765/?token=0123456789abcdef0123456789abcdef";

// The state with everything working: enabled, listening, a chosen network and one connected
// client. The tests for the other states start from empty Inputs instead.
RemotePanel::Inputs listening() {
    RemotePanel::Inputs inputs;
    inputs.enabled = true;
    inputs.listening = true;
    inputs.networks = {QStringLiteral("lo"), QStringLiteral("wlan0")};
    inputs.network = QStringLiteral("wlan0");
    inputs.link = QString::fromLatin1(kLink);
    inputs.addresses = {QStringLiteral("http://192.168.0.20:8765")};
    inputs.hostName = QStringLiteral("palco");
    inputs.clients = {QStringLiteral("192.168.0.31")};
    return inputs;
}

// What a phone's camera reads off the screen, by a QR reader of the system's.
QString decoded(const QString& png) {
    // Runs the command-line reader on the saved picture and waits up to ten seconds. With --raw it
    // prints the bare content, and trimmed() drops the line end. If the program cannot start, the
    // result is an empty string.
    QProcess reader;
    reader.start(QStringLiteral("zbarimg"),
                 {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    reader.waitForFinished(10000);
    return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
}

TEST_F(RemotePanelTest, ShowsTheCodeToScanTheAddressAndWhoIsConnected) {
    RemotePanel panel(listening());
    showAndWait(panel);
    EXPECT_EQ(panel.enableKey()->text(), QStringLiteral("Ligado"));
    EXPECT_EQ(panel.networkList()->currentText(), QStringLiteral("wlan0"));
    EXPECT_TRUE(panel.addressLabel()->text().contains(QStringLiteral("http://192.168.0.20:8765")));
    EXPECT_TRUE(panel.addressLabel()->text().contains(QStringLiteral("palco")));
    EXPECT_FALSE(panel.addressLabel()->text().contains(QStringLiteral("0123456789abcdef")))
        << "the token is in the code only, not in words on a screen the room can see";
    EXPECT_EQ(panel.clientsLabel()->text(), QStringLiteral("192.168.0.31"));
    EXPECT_FALSE(panel.problemLabel()->isVisible());
    // A count above zero means that a code was generated; without one there is nothing to read
    // back.
    ASSERT_GT(panel.code()->modules(), 0);

    const QString png = QDir::temp().filePath(QStringLiteral("velmora-remote-panel.png"));
    ASSERT_TRUE(panel.grab().save(png));
    // The skip comes after the label checks, so those still count on a machine without the reader.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg is not installed: the code was not read back";
    EXPECT_EQ(decoded(png), QString::fromLatin1(kLink)) << "a camera reads the link";
}

TEST_F(RemotePanelTest, OffOrRefusedShowsNoCodeAndSaysWhy) {
    // Default Inputs stand for the remote switched off: no code, and nothing to renew.
    RemotePanel::Inputs off;
    RemotePanel panel(off);
    showAndWait(panel);
    EXPECT_EQ(panel.enableKey()->text(), QStringLiteral("Desligado"));
    EXPECT_FALSE(panel.code()->isVisible());
    EXPECT_FALSE(panel.renewKey()->isEnabled());

    RemotePanel::Inputs refused;
    refused.enabled = true;
    // The list of networks is empty here, so "eth9" can be shown only because the panel adds the
    // chosen name itself.
    refused.network = QStringLiteral("eth9");
    refused.problem = QStringLiteral("A porta 8765 já está em uso: o remoto não pôde ser ligado");
    panel.setInputs(refused);
    EXPECT_TRUE(panel.problemLabel()->isVisible());
    EXPECT_EQ(panel.networkList()->currentText(), QStringLiteral("eth9"))
        << "a remembered network that is down stays chosen";
    EXPECT_FALSE(panel.code()->isVisible());
}

TEST_F(RemotePanelTest, PassesTheMusiciansChoicesOn) {
    RemotePanel panel(listening());
    showAndWait(panel);
    QSignalSpy enabled(&panel, &RemotePanel::enabledChosen);
    QSignalSpy network(&panel, &RemotePanel::networkChosen);
    QSignalSpy renew(&panel, &RemotePanel::renewChosen);
    QTest::mouseClick(panel.enableKey(), Qt::LeftButton);
    QTest::mouseClick(panel.renewKey(), Qt::LeftButton);
    // QComboBox emits activated() when a user picks an entry, so emitting it directly stands in
    // for opening the list and choosing row 0.
    emit panel.networkList()->activated(0);
    ASSERT_EQ(enabled.size(), 1);
    // The panel was built as enabled, so a click on the key asks for the opposite.
    EXPECT_EQ(enabled[0][0].toBool(), false);
    EXPECT_EQ(renew.size(), 1);
    ASSERT_EQ(network.size(), 1);
    // Row 0 reports an empty name although "lo" is the first network handed in: the list has an
    // entry for all networks ahead of the named ones.
    EXPECT_EQ(network[0][0].toString(), QString()) << "every network";
}

}  // namespace
}  // namespace velmora
