// Shows the server, group, options and Send To dialogs with sample content and writes a PNG of
// each (each page of the tabbed ones) into the folder given as the first argument. Used to look
// at them at several scales (QT_SCALE_FACTOR); not a test.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "WidgetTestTools.h"
#include "dialogs/AddGroupForm.h"
#include "dialogs/AddServerForm.h"
#include "dialogs/OptionForm.h"
#include "dialogs/SendToForm.h"
#include "dialogs/ServerNameComboBox.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerList.h"
#include "engine/options/Options.h"
#include "engine/servertree/TreeImages.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {}  // namespace

// Each dialog is built in its own block, so it is destroyed before the next one is shown.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TServerNameComboBox::SetLoopbackOnly(true);  // a name list opened here asks 127.0.0.1 only
    // With no argument the pictures go to the current folder. mkpath also creates any missing
    // parent folders.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    // Three levels of groups (Production, Europe, Frankfurt), so the group combo shows its
    // indentation. The sample server sits under Europe.
    TTreeNodes nodes;
    TServerList servers;
    TTreeNode* production = nodes.AddChild(nullptr, "Production", TreeImage::Group);
    TTreeNode* europe = nodes.AddChild(production, "Europe", TreeImage::Group);
    nodes.AddChild(europe, "Frankfurt", TreeImage::Group);
    nodes.AddChild(nullptr, "Test", TreeImage::Group);
    TServerInfo* server = servers.Add("{00000000-0000-0000-0000-00000000000a}");
    server->Settings.ServerName = "SQL01\\SALES";
    TTreeNode* serverNode = nodes.AddChild(europe, "SQL01\\SALES", TreeImage::None, server);

    {
        TAddServerForm form;
        // Add mode on the server node: the group combo preselects Europe, the server's parent.
        form.InitForAdding(servers, nodes, serverNode);
        form.findChild<QComboBox*>(QStringLiteral("ComboBoxServerName"))
            ->setEditText(QStringLiteral("SQL02\\REPORTS"));
        test::SaveWidgetShot(form, folder, "server-add-general");
        form.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
        test::SaveWidgetShot(form, folder, "server-add-connection");
    }
    {
        // Fields left unset keep TConnectionProperties' defaults.
        TConnectionProperties record;
        record.ServerName = "SQL01\\SALES";
        record.AuthenticationMode = 1;
        record.LoginName = "monitor";
        record.Password = "secret";
        record.RememberPassword = true;
        record.Alias = "Sales";
        record.NetworkPacketSize = 8192;
        record.ConectionTimeOut = 15;
        TAddServerForm form;
        form.InitForEditing(servers, nodes, serverNode, record);
        test::SaveWidgetShot(form, folder, "server-edit-general");
        form.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
        test::SaveWidgetShot(form, folder, "server-edit-connection");
    }
    {
        TAddGroupForm form;
        form.Init(nodes, serverNode);
        form.show();
        form.findChild<QLineEdit*>(QStringLiteral("EditGroupName"))
            ->setText(QStringLiteral("Nightly"));
        test::SaveWidgetShot(form, folder, "group");
    }
    {
        // The global options are copied, edited and put back before TOptionForm is created, so the
        // form starts from these sample values.
        TOption options = Options.Snapshot();
        options.AutoReconnect = true;
        options.AlertSetting = true;
        options.SentToSetting = true;
        options.SendTo = "dba@example.com";
        options.SMTPServer = "mail.example.com";
        options.SMTPSender = "quenvar@example.com";
        Options.Replace(options);
        TOptionForm form;
        // One name per page in page order: the loop indexes this array up to
        // TOptionForm::kPageCount.
        const char* pages[] = {"general", "monitor", "data", "alerts", "mail"};
        for (int page = 0; page < TOptionForm::kPageCount; ++page) {
            form.SelectPage(page);
            test::SaveWidgetShot(form, folder, QStringLiteral("options-%1").arg(pages[page]));
        }
    }
    {
        TSendToForm form;
        form.findChild<QLineEdit*>(QStringLiteral("EditAddress"))
            ->setText(QStringLiteral("dba@example.com"));
        test::SaveWidgetShot(form, folder, "sendto");
    }
    return 0;
}
