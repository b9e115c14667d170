// The group dialog: the copied tree, the initial selection, the OK rule and the
// chosen parent.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "WidgetTestTools.h"
#include "dialogs/AddGroupForm.h"
#include "dialogs/DialogHelp.h"
#include "engine/monitor/ServerList.h"
#include "engine/servertree/TreeImages.h"

using namespace quenvar;
using namespace quenvar::ui;

// Drives the group dialog through its widgets and checks what it returns. One tree serves every
// test. Production holds the group Europe and the server Asia. Test holds the server sql01, which
// has the page Monitor. sql02 is a server at top level.
class AddGroupFormTest : public QObject {
    Q_OBJECT

private:
    TTreeNodes nodes_;
    // Owns the server records whose pointers the server nodes hold, so it lives as long as nodes_.
    TServerList servers_;
    // Pointers into nodes_, kept to pick the selection handed to the dialog and to compare with
    // what it returns.
    TTreeNode* production_ = nullptr;
    TTreeNode* europe_ = nullptr;
    TTreeNode* test_ = nullptr;
    TTreeNode* serverNode_ = nullptr;
    TTreeNode* topServerNode_ = nullptr;
    TTreeNode* pageNode_ = nullptr;

    template <typename T>
    static T* Child(QWidget& form, const char* name) {
        return test::RequiredChild<T>(form, name);
    }
    // Init comes before show, so the dialog opens with the tree and selection already in place.
    std::unique_ptr<TAddGroupForm> NewForm(TTreeNode* selected) {
        auto form = std::make_unique<TAddGroupForm>();
        form->Init(nodes_, selected);
        form->show();
        return form;
    }
    static QString SelectedText(TAddGroupForm& form) {
        TTreeNode* node = form.SelectedGroup();
        // An empty string when no group is selected.
        return node ? QString::fromStdString(node->Text) : QString();
    }
    static bool OkEnabled(TAddGroupForm& form) {
        return Child<QPushButton>(form, "ButtonOK")->isEnabled();
    }

private slots:
    void initTestCase() {
        // Built once, before the first test runs.
        production_ = nodes_.AddChild(nullptr, "Production", TreeImage::Group);
        europe_ = nodes_.AddChild(production_, "Europe", TreeImage::Group);
        test_ = nodes_.AddChild(nullptr, "Test", TreeImage::Group);
        TServerInfo* server = servers_.Add("{00000000-0000-0000-0000-000000000002}");
        serverNode_ = nodes_.AddChild(test_, "sql01", TreeImage::None, server);
        // A server that bears a group's name inside Production: not a group, never counted.
        TServerInfo* named = servers_.Add("{00000000-0000-0000-0000-000000000003}");
        nodes_.AddChild(production_, "Asia", TreeImage::None, named);
        TServerInfo* top = servers_.Add("{00000000-0000-0000-0000-000000000004}");
        topServerNode_ = nodes_.AddChild(nullptr, "sql02", TreeImage::None, top);
        pageNode_ = nodes_.AddChild(serverNode_, "Monitor", TreeImage::PageMonitor);
    }

    void copiesTheGroupsOnly() {
        auto form = NewForm(serverNode_);
        auto* tree = Child<QTreeWidget>(*form, "TreeViewGroup");
        // Only Production and Test appear: the top-level server sql02 is left out, and Test shows
        // no child because sql01 is a server.
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Production"));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 1);  // Europe; the server Asia is not there
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Test"));
        QCOMPARE(tree->topLevelItem(1)->childCount(), 0);
        QCOMPARE(tree->indentation(), 19);
    }

    void initialSelection_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("selected");
        QTest::newRow("a server: its group") << 0 << "Test";
        QTest::newRow("a group: itself") << 1 << "Europe";
        QTest::newRow("a page node: the first group") << 2 << "Production";
        QTest::newRow("a top-level server: the first group") << 3 << "Production";
    }
    void initialSelection() {
        QFETCH(int, which);
        QFETCH(QString, selected);
        // which indexes this array. Row 2, a page below a server, and row 3, a server at top
        // level, both expect the first group, Production.
        TTreeNode* nodes[] = {serverNode_, europe_, pageNode_, topServerNode_};
        auto form = NewForm(nodes[which]);
        QCOMPARE(SelectedText(*form), selected);
        // Every row expects sub-level mode, an empty name and OK disabled, whatever was selected.
        QVERIFY(Child<QRadioButton>(*form, "RadioButtonSubLevel")->isChecked());
        QCOMPARE(Child<QLineEdit>(*form, "EditGroupName")->text(), QString());
        QVERIFY(!OkEnabled(*form));
    }

    void okRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("topLevel");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("empty at top level") << "" << true << false;
        // With Production selected at sub level, only an exact match with a child group disables
        // OK. The case-changed "europe", the trailing blank in "Europe " and the server name
        // "Asia" all leave OK enabled. At top level, the last row expects even the existing group
        // name "Production" to be accepted.
        QTest::newRow("a child's name") << "Europe" << false << false;
        QTest::newRow("other letter case") << "europe" << false << true;
        QTest::newRow("blank after the name") << "Europe " << false << true;
        QTest::newRow("a server's name") << "Asia" << false << true;
        QTest::newRow("a new name") << "Americas" << false << true;
        QTest::newRow("the selected group's own name") << "Production" << false << true;
        QTest::newRow("a top-level group's name at top level") << "Production" << true << true;
    }
    void okRule() {
        QFETCH(QString, name);
        QFETCH(bool, topLevel);
        QFETCH(bool, enabled);
        auto form = NewForm(production_);
        QCOMPARE(SelectedText(*form), QStringLiteral("Production"));
        if (topLevel)
            QTest::mouseClick(Child<QRadioButton>(*form, "RadioButtonTopLevel"), Qt::LeftButton);
        QTest::keyClicks(Child<QLineEdit>(*form, "EditGroupName"), name);
        QCOMPARE(OkEnabled(*form), enabled);
    }

    void selectingAnotherGroupReappliesTheRule() {
        auto form = NewForm(production_);
        QTest::keyClicks(Child<QLineEdit>(*form, "EditGroupName"), QStringLiteral("Europe"));
        QVERIFY(!OkEnabled(*form));
        // Test has no child named Europe, so the same text becomes acceptable once Test is
        // selected.
        form->SelectGroup(form->GroupNodes().TopItem(1));  // Test
        QVERIFY(OkEnabled(*form));
        QTest::mouseClick(Child<QRadioButton>(*form, "RadioButtonTopLevel"), Qt::LeftButton);
        QVERIFY(OkEnabled(*form));
    }

    void okReturnsTheParentOfTheMainTree() {
        auto form = NewForm(serverNode_);
        QTest::keyClicks(Child<QLineEdit>(*form, "EditGroupName"), QStringLiteral("Nightly"));
        // The selection is made in the dialog's own copy of the groups, yet ChosenParentNode must
        // give the matching node of nodes_.
        form->SelectGroup(form->GroupNodes().TopItem(0)->Item(0));  // Europe
        QTest::mouseClick(Child<QPushButton>(*form, "ButtonOK"), Qt::LeftButton);
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(form->GroupName(), std::string("Nightly"));
        QCOMPARE(form->ChosenParentNode(), europe_);

        auto top = NewForm(serverNode_);
        // Test is a top-level group's name; top level still accepts it, and the parent is null.
        QTest::keyClicks(Child<QLineEdit>(*top, "EditGroupName"), QStringLiteral("Test"));
        QTest::mouseClick(Child<QRadioButton>(*top, "RadioButtonTopLevel"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(*top, "ButtonOK"), Qt::LeftButton);
        QCOMPARE(top->result(), int(QDialog::Accepted));
        QCOMPARE(top->ChosenParentNode(), nullptr);
    }

    void anEmptyTreeGivesTheTopLevel() {
        TTreeNodes empty;
        TAddGroupForm form;
        // A null selection and a tree with no groups: a non-empty name is accepted, and the parent
        // is null.
        form.Init(empty, nullptr);
        form.show();
        QCOMPARE(Child<QTreeWidget>(form, "TreeViewGroup")->topLevelItemCount(), 0);
        QTest::keyClicks(Child<QLineEdit>(form, "EditGroupName"), QStringLiteral("First"));
        QVERIFY(OkEnabled(form));
        QTest::mouseClick(Child<QPushButton>(form, "ButtonOK"), Qt::LeftButton);
        QCOMPARE(form.ChosenParentNode(), nullptr);
    }

    void f1OpensTheTopic() {
        QString asked;
        // The hook catches the topic path instead of opening help. It captures asked by reference,
        // so it is cleared at the end before asked goes out of scope.
        TDialogHelp::SetHook([&asked](const QString& path) { asked = path; });
        auto form = NewForm(serverNode_);
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(Child<QLineEdit>(*form, "EditGroupName"), Qt::Key_F1);
        QVERIFY2(asked.endsWith(QStringLiteral("/Quenvar.chm::/Managing SQL Server Groups.htm")),
                 qPrintable(asked));
        // The title bar's help button, whether the platform tells the window or the application.
        QVERIFY(form->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        // The same topic must come back whether the form or the application receives
        // EnterWhatsThisMode.
        for (QObject* receiver : {static_cast<QObject*>(form.get()), static_cast<QObject*>(qApp)}) {
            asked.clear();
            QEvent help(QEvent::EnterWhatsThisMode);
            QApplication::sendEvent(receiver, &help);
            QVERIFY(asked.endsWith(QStringLiteral("::/Managing SQL Server Groups.htm")));
        }
        TDialogHelp::SetHook(nullptr);
    }
};

// QTEST_MAIN creates the application and runs the private slots as tests, initTestCase first. The
// moc include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(AddGroupFormTest)
#include "AddGroupFormTest.moc"
