/*
 * Builds and runs the two-page dialog that adds or edits one registered SQL Server connection. The
 * constructor lays out a General page (name, authentication, group, alias) and a Connection
 * Properties page (protocol, packet size, time-outs, encryption). InitForAdding resets every field
 * and fills the group list from the main tree; InitForEditing runs it and then loads a record over
 * the defaults. showEvent resets the Tag and, in edit mode, locks the name and group.
 * OkButtonClick validates, resolves the chosen group and sets the Tag to 1, after which
 * CopyToRecord moves the fields into the record; the static AddServer and EditServer run these
 * steps in that order.
 */
#include "dialogs/AddServerForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <sstream>

#include "dialogs/DialogHelp.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/NumberFieldFilter.h"
#include "dialogs/ServerNameComboBox.h"
#include "dialogs/UpDownEdit.h"
#include "engine/monitor/ServerList.h"
#include "engine/serverlist/ServerListReader.h"
#include "engine/serverlist/ServerListWriter.h"
#include "engine/servertree/ServerTreeQueries.h"
#include "windows/HelpTopics.h"
#include "windows/Icons.h"
#include "windows/MessageBox.h"

namespace quenvar::ui {

namespace {

// Item data role holding each group entry's indent level; InitForAdding stores it for every combo
// entry and IndentDelegate reads it when painting and sizing.
constexpr int kIndentRole = Qt::UserRole + 1;

// The indented group list: each entry drawn its indentation's steps to the right.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Moves only the left edge of the item rectangle, so the base class draws icon and caption
    // shifted right while the entry keeps its full height and right edge.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + Offset(option, index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    // Widens the hint by the same offset that paint shifts by, so an indented caption is not
    // clipped in the popup.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += Offset(option, index);
        return size;
    }

private:
    // Indent times one and a half average character widths, multiplied before dividing: indent 2
    // at width 7 gives 2*7*3/2 = 21 pixels. Missing data reads as 0 through toInt, and zero or
    // negative indents give no shift.
    static int Offset(const QStyleOptionViewItem& option, const QModelIndex& index) {
        const int indent = index.data(kIndentRole).toInt();
        return indent > 0 ? indent * option.fontMetrics.averageCharWidth() * 3 / 2 : 0;
    }
};

// The label's mnemonic (the character after '&') moves focus to the buddy widget.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// The help object becomes the dialog's child and is not kept; the topic lambda is fixed, so both
// pages open the same topic.
TAddServerForm::TAddServerForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddServerForm"));
    setWindowTitle(QStringLiteral("Add SQL Server"));
    BuildWindow();
    new TDialogHelp(this, [] { return HelpTopics::kAddingServers; });
}

// The General page is added first and also kept in tabGeneral_, which showEvent and ShowGeneral
// switch back to.
void TAddServerForm::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName(QStringLiteral("PageControl"));
    tabGeneral_ = BuildGeneralPage();
    pageControl_->addTab(tabGeneral_, QStringLiteral("General"));
    pageControl_->addTab(BuildConnectionPage(), QStringLiteral("Connection Properties"));
    layout->addWidget(pageControl_, 1);

    // OK goes through OkButtonClick's checks, while Cancel rejects directly and so leaves tag_ at
    // 0, which Accepted reports as not accepted.
    const TDialogButtons buttons = AddOkCancelButtons(this, layout, "OkButton", "CancelButton");
    okButton_ = buttons.ok;
    cancelButton_ = buttons.cancel;
    connect(okButton_, &QPushButton::clicked, this, &TAddServerForm::OkButtonClick);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    resize(447, 457);
}

// Each section grid uses column 0 as an indent spacer, column 1 for labels and column 2 for the
// fields.
QWidget* TAddServerForm::BuildGeneralPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabGeneral"));
    auto* layout = new QVBoxLayout(page);

    layout->addWidget(MakeSectionHeader(QStringLiteral("SQL Server"), page));
    auto* server = new QGridLayout;
    server->setColumnMinimumWidth(0, 12);
    comboBoxServerName_ = new TServerNameComboBox(page);
    comboBoxServerName_->setObjectName(QStringLiteral("ComboBoxServerName"));
    btnSearchNetwork_ = new QToolButton(page);
    btnSearchNetwork_->setObjectName(QStringLiteral("btnSearchNetwork"));
    btnSearchNetwork_->setText(QStringLiteral("Search &network"));
    btnSearchNetwork_->setToolTip(QStringLiteral(
        "Ask every SQL Server Browser on the local network (broadcast) and list what answers"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(comboBoxServerName_, 1);
    nameRow->addWidget(btnSearchNetwork_);
    server->addWidget(BuddyLabel(QStringLiteral("Server name:"), comboBoxServerName_, page), 0, 1);
    server->addLayout(nameRow, 0, 2);

    radioButtonWinLogin_ = new QRadioButton(QStringLiteral("&Windows  authentication"), page);
    radioButtonWinLogin_->setObjectName(QStringLiteral("RadioButtonWinLogin"));
    radioButtonSQLLogin_ = new QRadioButton(QStringLiteral("&SQL Server  authentication"), page);
    radioButtonSQLLogin_->setObjectName(QStringLiteral("RadioButtonSQLLogin"));
    // SQL authentication is only the built-in default; InitForAdding switches to Windows
    // authentication before every use.
    radioButtonSQLLogin_->setChecked(true);
    server->addWidget(radioButtonWinLogin_, 1, 1, 1, 2);
    server->addWidget(radioButtonSQLLogin_, 2, 1, 1, 2);

    auto* login = new QGridLayout;
    login->setColumnMinimumWidth(0, 24);
    editLoginID_ = new QLineEdit(page);
    editLoginID_->setObjectName(QStringLiteral("EditLoginID"));
    labelLoginID_ = BuddyLabel(QStringLiteral("Login name:"), editLoginID_, page);
    labelLoginID_->setObjectName(QStringLiteral("LabelLoginID"));
    editPassword_ = new QLineEdit(page);
    editPassword_->setObjectName(QStringLiteral("EditPassword"));
    editPassword_->setEchoMode(QLineEdit::Password);
    editPassword_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    labelPassword_ = BuddyLabel(QStringLiteral("Password:"), editPassword_, page);
    labelPassword_->setObjectName(QStringLiteral("LabelPassword"));
    checkBoxSavePassword_ = new QCheckBox(QStringLiteral("&Remember password"), page);
    checkBoxSavePassword_->setObjectName(QStringLiteral("CheckBoxSavePassword"));
    login->addWidget(labelLoginID_, 0, 1);
    login->addWidget(editLoginID_, 0, 2);
    login->addWidget(labelPassword_, 1, 1);
    login->addWidget(editPassword_, 1, 2);
    login->addWidget(checkBoxSavePassword_, 2, 2);
    server->addLayout(login, 3, 1, 1, 2);
    server->setColumnStretch(2, 1);
    layout->addLayout(server);

    layout->addWidget(MakeSectionHeader(QStringLiteral("Group and alias"), page));
    auto* group = new QGridLayout;
    group->setColumnMinimumWidth(0, 12);
    comboBoxExGroup_ = new QComboBox(page);
    comboBoxExGroup_->setObjectName(QStringLiteral("ComboBoxExGroup"));
    comboBoxExGroup_->setEditable(false);
    comboBoxExGroup_->setMaxVisibleItems(8);
    // The delegate gives popup entries the indentation held under kIndentRole, showing the group
    // hierarchy in a flat list.
    comboBoxExGroup_->setItemDelegate(new IndentDelegate(comboBoxExGroup_));
    editAlias_ = new QLineEdit(page);
    editAlias_->setObjectName(QStringLiteral("EditAlias"));
    group->addWidget(BuddyLabel(QStringLiteral("&Group:"), comboBoxExGroup_, page), 0, 1);
    group->addWidget(comboBoxExGroup_, 0, 2);
    group->addWidget(BuddyLabel(QStringLiteral("&Alias:"), editAlias_, page), 1, 1);
    group->addWidget(editAlias_, 1, 2);
    group->setColumnStretch(2, 1);
    layout->addLayout(group);
    layout->addStretch(1);

    // The label columns of both sections as wide as the widest label, so the edits line up
    // (the login labels are indented one step more).
    int labelWidth = 0;
    for (const QString& text :
         {QStringLiteral("Server name:"), QStringLiteral("Login name:"),
          QStringLiteral("Password:"), QStringLiteral("Group:"), QStringLiteral("Alias:")})
        labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(text));
    // The extra 24 equals the login grid's column 0 spacer: that nested grid starts at the server
    // grid's column 1, so its 24-pixel indent plus a label column of labelWidth - 24 ends where
    // the server grid's label column ends, lining up the edits.
    labelWidth += 24;
    server->setColumnMinimumWidth(1, labelWidth);
    // All three grids need the same spacing for the column sums above to line up.
    for (QGridLayout* grid : {server, login, group})
        grid->setHorizontalSpacing(6);
    login->setColumnMinimumWidth(1, labelWidth - 24);
    group->setColumnMinimumWidth(1, labelWidth);

    connect(radioButtonWinLogin_, &QRadioButton::clicked, this,
            &TAddServerForm::ApplyAuthenticationRule);
    connect(radioButtonSQLLogin_, &QRadioButton::clicked, this,
            &TAddServerForm::ApplyAuthenticationRule);
    // What the user types or picks as the name is copied into the alias; the dialog's own
    // changes of the name (init, "." made "(local)") are not.
    connect(comboBoxServerName_->lineEdit(), &QLineEdit::textEdited, editAlias_,
            &QLineEdit::setText);
    // Programmatic setEditText calls do not emit textEdited or textActivated, so only typing or
    // picking from the list overwrites the alias.
    connect(comboBoxServerName_, &QComboBox::textActivated, editAlias_, &QLineEdit::setText);
    // The network search button refills the server name list on request.
    connect(btnSearchNetwork_, &QToolButton::clicked, this,
            [this] { comboBoxServerName_->FillList(true, true); });
    return page;
}

QWidget* TAddServerForm::BuildConnectionPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabConnection"));
    auto* layout = new QVBoxLayout(page);

    // The buddy is the inner text edit, so the caption's mnemonic focuses the number field; the
    // unit label goes in column 3.
    auto numberRow = [page](QGridLayout* grid, int row, const QString& caption, TUpDownEdit* edit,
                            const QString& unit) {
        grid->addWidget(BuddyLabel(caption, edit->Edit(), page), row, 1);
        grid->addWidget(edit, row, 2);
        grid->addWidget(new QLabel(unit, page), row, 3);
    };

    layout->addWidget(MakeSectionHeader(QStringLiteral("Network"), page));
    auto* network = new QGridLayout;
    network->setColumnMinimumWidth(0, 12);
    comboBoxProtocol_ = new QComboBox(page);
    comboBoxProtocol_->setObjectName(QStringLiteral("ComboBoxProtocol"));
    comboBoxProtocol_->addItems({QStringLiteral("<Default>"), QStringLiteral("TCP/IP"),
                                 QStringLiteral("Named Pipes"),
                                 QStringLiteral("Multi-Protocol (Windows RPC)")});
    // The protocol's combo index is what CopyToRecord stores as NetworkProtocol, so the order of
    // these four entries is the stored meaning.
    network->addWidget(BuddyLabel(QStringLiteral("Network &protocol:"), comboBoxProtocol_, page), 0,
                       1);
    network->addWidget(comboBoxProtocol_, 0, 2, 1, 2);
    packetSize_ = new TUpDownEdit(0, 32767, true, page);
    packetSize_->Edit()->setObjectName(QStringLiteral("EditPacketSize"));
    packetSize_->UpDown()->setObjectName(QStringLiteral("UpDownPacketSize"));
    numberRow(network, 1, QStringLiteral("Network packet si&ze:"), packetSize_,
              QStringLiteral("bytes"));
    layout->addLayout(network);

    layout->addWidget(MakeSectionHeader(QStringLiteral("Connection"), page));
    auto* connection = new QGridLayout;
    connection->setColumnMinimumWidth(0, 12);
    connectionTimeOut_ = new TUpDownEdit(0, 100, true, page);
    connectionTimeOut_->Edit()->setObjectName(QStringLiteral("EditConnectionTimeOut"));
    connectionTimeOut_->UpDown()->setObjectName(QStringLiteral("UpDownConnectionTimeOut"));
    executionTimeOut_ = new TUpDownEdit(0, 100, true, page);
    executionTimeOut_->Edit()->setObjectName(QStringLiteral("EditExecutionTimeOut"));
    executionTimeOut_->UpDown()->setObjectName(QStringLiteral("UpDownExecutionTimeOut"));
    numberRow(connection, 0, QStringLiteral("Co&nnection time-out:"), connectionTimeOut_,
              QStringLiteral("seconds"));
    numberRow(connection, 1, QStringLiteral("E&xecution time-out:"), executionTimeOut_,
              QStringLiteral("seconds"));
    checkBoxEncryption_ = new QCheckBox(QStringLiteral("Encryption connection"), page);
    checkBoxEncryption_->setObjectName(QStringLiteral("CheckBoxEncryption"));
    connection->addWidget(checkBoxEncryption_, 2, 1, 1, 3);
    layout->addLayout(connection);
    layout->addStretch(1);

    // Labels and edits line up across the two sections.
    int labelWidth = 0;
    for (const QString& text :
         {QStringLiteral("Network protocol:"), QStringLiteral("Network packet size:"),
          QStringLiteral("Connection time-out:"), QStringLiteral("Execution time-out:")})
        labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(text) + 12);
    network->setColumnMinimumWidth(1, labelWidth);
    connection->setColumnMinimumWidth(1, labelWidth);
    // Each number field gets a fixed width with room for "000,000" plus 40 pixels.
    const int editWidth = fontMetrics().horizontalAdvance(QStringLiteral("000,000")) + 40;
    for (TUpDownEdit* edit : {packetSize_, connectionTimeOut_, executionTimeOut_}) {
        edit->setFixedWidth(editWidth);
        TNumberFieldFilter::Install(edit->Edit());
    }
    network->setColumnStretch(3, 1);
    connection->setColumnStretch(3, 1);
    return page;
}

// Resets every field to the add defaults: empty name, Windows authentication, packet size 4096,
// connection time-out 15, execution time-out 0. servers and nodes are kept as pointers and used
// again by OkButtonClick, so they must outlive the dialog's run.
void TAddServerForm::InitForAdding(const TServerList& servers, TTreeNodes& nodes, TTreeNode* node) {
    comboBoxServerName_->setEditText(QString());
    radioButtonWinLogin_->setChecked(true);
    ApplyAuthenticationRule();
    comboBoxExGroup_->setCurrentIndex(-1);
    editAlias_->clear();
    comboBoxProtocol_->setCurrentIndex(0);
    packetSize_->Edit()->setText(QStringLiteral("4096"));
    connectionTimeOut_->Edit()->setText(QStringLiteral("15"));
    executionTimeOut_->Edit()->setText(QStringLiteral("0"));
    checkBoxEncryption_->setChecked(false);
    comboBoxServerName_->setEnabled(true);
    comboBoxExGroup_->setEnabled(true);
    editMode_ = false;

    originNode_ = node;
    servers_ = &servers;
    nodes_ = &nodes;

    groupItems_.clear();
    comboBoxExGroup_->clear();
    // With no selected node the group combo stays empty, and OkButtonClick then chooses the top
    // level.
    if (node) {
        std::stringstream stream;
        // The group list is obtained by writing the tree into a stream and parsing the groups
        // back. A parse failure empties the list instead of letting the exception leave the
        // dialog, and the combo then offers no groups.
        WriteServerList(nodes, stream, true);
        try {
            ReadGroupItems(groupItems_, stream);
        } catch (const std::exception&) {
            groupItems_.clear();
        }
        const QIcon icon = Icons::Tree(0);
        for (const TGroupItem& item : groupItems_) {
            comboBoxExGroup_->addItem(icon, QString::fromStdString(item.Caption));
            comboBoxExGroup_->setItemData(comboBoxExGroup_->count() - 1, item.Indent, kIndentRole);
        }
        // Preselects the entry for the group of the selected node.
        if (!groupItems_.empty())
            comboBoxExGroup_->setCurrentIndex(FindGroupItemIndex(groupItems_, GetGroupNode(node)));
    }
}

// Starting from InitForAdding resets every field and rebuilds the group list before the record is
// loaded on top; it also clears editMode_, which is set only at the end.
void TAddServerForm::InitForEditing(const TServerList& servers, TTreeNodes& nodes, TTreeNode* node,
                                    const TConnectionProperties& record) {
    InitForAdding(servers, nodes, node);
    setWindowTitle(QStringLiteral("Edit SQL Server"));
    comboBoxServerName_->setEditText(QString::fromStdString(record.ServerName));
    // AuthenticationMode 0 means Windows authentication; any other value selects SQL Server
    // authentication.
    if (record.AuthenticationMode == 0)
        radioButtonWinLogin_->setChecked(true);
    else
        radioButtonSQLLogin_->setChecked(true);
    editLoginID_->setText(QString::fromStdString(record.LoginName));
    checkBoxSavePassword_->setChecked(record.RememberPassword);
    editPassword_->setText(QString::fromStdString(record.Password));
    // Runs after the login fields are filled: in SQL mode it just enables them, while in Windows
    // mode it clears the name and password that were just set.
    ApplyAuthenticationRule();
    editAlias_->setText(QString::fromStdString(record.Alias));
    // An out-of-range protocol falls back to index 0, "<Default>": a stored 7 with four entries
    // shows as 0.
    comboBoxProtocol_->setCurrentIndex(record.NetworkProtocol >= 0 &&
                                               record.NetworkProtocol < comboBoxProtocol_->count()
                                           ? record.NetworkProtocol
                                           : 0);
    // As the up-down writes them: with the thousands separator, and not clamped to the range,
    // so that a stored value outside it is kept.
    packetSize_->Edit()->setText(packetSize_->FormatValue(record.NetworkPacketSize));
    connectionTimeOut_->Edit()->setText(connectionTimeOut_->FormatValue(record.ConectionTimeOut));
    executionTimeOut_->Edit()->setText(executionTimeOut_->FormatValue(record.ExecutionTimeOut));
    checkBoxEncryption_->setChecked(record.Encryption);
    editMode_ = true;
}

// Login name, password and remember-password are enabled only for SQL authentication; choosing
// Windows authentication also empties the login name and password, so switching back finds them
// blank.
void TAddServerForm::ApplyAuthenticationRule() {
    const bool sql = radioButtonSQLLogin_->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             labelLoginID_, editLoginID_, labelPassword_, editPassword_, checkBoxSavePassword_})
        control->setEnabled(sql);
    if (!sql) {
        editLoginID_->clear();
        editPassword_->clear();
    }
}

void TAddServerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows from the window system (such as restoring a minimised window) are skipped, so the
    // reset runs only when the dialog itself is shown.
    if (event->spontaneous())
        return;
    pageControl_->setCurrentWidget(tabGeneral_);
    if (comboBoxServerName_->isEnabled())
        comboBoxServerName_->setFocus();
    // A new show is never already accepted; only a passing OkButtonClick sets the Tag to 1.
    tag_ = 0;
    // In edit mode the server name, network search and group cannot change. Focus was set on the
    // name just before it is disabled here, so it moves to the first authentication button.
    if (editMode_) {
        comboBoxServerName_->setEnabled(false);
        btnSearchNetwork_->setEnabled(false);
        comboBoxExGroup_->setEnabled(false);
        radioButtonWinLogin_->setFocus();
    }
}

// A failing check may concern a General field while the Connection page is showing; focus is set
// only on an enabled widget, since the name is disabled when editing.
void TAddServerForm::ShowGeneral(QWidget* focus) {
    pageControl_->setCurrentWidget(tabGeneral_);
    if (focus && focus->isEnabled())
        focus->setFocus();
}

void TAddServerForm::OkButtonClick() {
    QString name = comboBoxServerName_->currentText();
    if (name.isEmpty()) {
        ShowGeneral(comboBoxServerName_);
        MessageBox::information(this, QStringLiteral("Please enter server name!"));
        return;
    }
    // A lone "." becomes "(local)" in the name box, and in the alias only when the alias is
    // exactly ".", so a user-typed alias is kept.
    if (name == QLatin1String(".")) {
        name = QStringLiteral("(local)");
        comboBoxServerName_->setEditText(name);
        if (editAlias_->text() == QLatin1String("."))
            editAlias_->setText(name);
    }
    // The duplicate check runs only when adding, and after the "." rename, so "." is tested as
    // "(local)".
    if (!editMode_ && servers_ && servers_->FindByServerName(name.toStdString())) {
        ShowGeneral(comboBoxServerName_);
        MessageBox::information(this,
                                QStringLiteral("The server %1 is already registered.").arg(name));
        return;
    }
    if (radioButtonSQLLogin_->isChecked() && editLoginID_->text().isEmpty()) {
        ShowGeneral(editLoginID_);
        MessageBox::information(this, QStringLiteral("Please enter login name!"));
        return;
    }
    chosenGroup_ = nullptr;
    // An empty group combo leaves chosenGroup_ null, the top level; otherwise the combo index is
    // mapped back to the main tree's node through groupItems_.
    if (nodes_ && comboBoxExGroup_->count() > 0)
        chosenGroup_ = FindNodeByItem(*nodes_, groupItems_, comboBoxExGroup_->currentIndex());
    tag_ = 1;
    accept();
}

// In Windows mode only AuthenticationMode changes among the login fields: the edits are cleared,
// but the record's LoginName, Password and RememberPassword keep their previous values.
void TAddServerForm::CopyToRecord(TConnectionProperties& record) {
    record.ServerName = comboBoxServerName_->currentText().toStdString();
    if (radioButtonWinLogin_->isChecked()) {
        record.AuthenticationMode = 0;
        editLoginID_->clear();
        editPassword_->clear();
    } else {
        record.AuthenticationMode = 1;
        record.LoginName = editLoginID_->text().toStdString();
        record.Password = editPassword_->text().toStdString();
        record.RememberPassword = checkBoxSavePassword_->isChecked();
    }
    record.Alias = editAlias_->text().toStdString();
    // A combo with no current item (index -1) is stored as 0, the "<Default>" protocol.
    record.NetworkProtocol = std::max(0, comboBoxProtocol_->currentIndex());
    // Text that does not parse yields the field's add default: an empty packet size gives 4096, an
    // empty connection time-out 15.
    auto number = [](const QString& text, int fallback) {
        int value = fallback;
        return TUpDownEdit::ParseNumber(text, value) ? value : fallback;
    };
    record.NetworkPacketSize = number(packetSize_->Edit()->text(), 4096);
    record.ConectionTimeOut = number(connectionTimeOut_->Edit()->text(), 15);
    record.ExecutionTimeOut = number(executionTimeOut_->Edit()->text(), 0);
    record.Encryption = checkBoxEncryption_->isChecked();
}

// The form lives on the stack for this one call. Settings and group are written only when OK
// passed its checks; Cancel or closing the window returns false and leaves them untouched.
bool TAddServerForm::AddServer(QWidget* parent, TTreeNodes& nodes, TTreeNode* selected,
                               const TServerList& servers, TConnectionProperties& settings,
                               TTreeNode*& group) {
    TAddServerForm form(parent);
    form.InitForAdding(servers, nodes, selected);
    form.exec();
    if (!form.Accepted())
        return false;
    form.CopyToRecord(settings);
    group = form.ChosenGroupNode();
    return true;
}

// The record fills the form and is overwritten from it only on acceptance; no group is reported,
// since the group cannot change while editing.
bool TAddServerForm::EditServer(QWidget* parent, TTreeNodes& nodes, TTreeNode* node,
                                const TServerList& servers, TConnectionProperties& settings) {
    TAddServerForm form(parent);
    form.InitForEditing(servers, nodes, node, settings);
    form.exec();
    if (!form.Accepted())
        return false;
    form.CopyToRecord(settings);
    return true;
}

}  // namespace quenvar::ui
