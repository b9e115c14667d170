/*
 * A dialog that asks for a new group's name and whether it goes at the top level or under an
 * existing group. Init copies the main tree into groups_ by writing it to a stream and reading it
 * back, and FillTree mirrors that copy into the QTreeWidget. It keeps item-to-node maps both ways
 * so selections translate between the widget and the copy. On OK, the chosen copy node is mapped
 * back to the main tree with FindSameNode. AddGroup runs the whole cycle modally and hands back
 * the name and parent.
 */
#include "dialogs/AddGroupForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <sstream>

#include "dialogs/DialogHelp.h"
#include "dialogs/DialogLayout.h"
#include "engine/serverlist/ServerListReader.h"
#include "engine/serverlist/ServerListWriter.h"
#include "engine/servertree/ServerTreeQueries.h"
#include "windows/HelpTopics.h"

namespace quenvar::ui {

namespace {

// Runs the OK rule after every key typed in the tree (the key has moved the selection by then).
class TreeKeys : public QObject {
public:
    // form_ is not owned; the filter is deleted with the tree, which the form owns.
    TreeKeys(TAddGroupForm* form, QObject* parent) : QObject(parent), form_(form) {}

protected:
    // Returning false lets every key still reach the tree.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease)
            form_->UpdateOkButton();
        return false;
    }

private:
    TAddGroupForm* form_;
};

}  // namespace

TAddGroupForm::TAddGroupForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddGroupForm"));
    setWindowTitle(QStringLiteral("Add Group"));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    editGroupName_ = new QLineEdit(this);
    editGroupName_->setObjectName(QStringLiteral("EditGroupName"));
    auto* nameLabel = new QLabel(QStringLiteral("Group &Name:"), this);
    nameLabel->setBuddy(editGroupName_);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(editGroupName_, 0, 1, 1, 2);
    radioButtonTopLevel_ = new QRadioButton(QStringLiteral("&Top level group"), this);
    radioButtonTopLevel_->setObjectName(QStringLiteral("RadioButtonTopLevel"));
    radioButtonSubLevel_ = new QRadioButton(QStringLiteral("&Sub-group of"), this);
    radioButtonSubLevel_->setObjectName(QStringLiteral("RadioButtonSubLevel"));
    // Sub-group is the default, and showEvent resets the dialog to it.
    radioButtonSubLevel_->setChecked(true);
    grid->addWidget(new QLabel(QStringLiteral("Level:"), this), 1, 0);
    grid->addWidget(radioButtonTopLevel_, 1, 1);
    grid->addWidget(radioButtonSubLevel_, 2, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    treeViewGroup_ = new QTreeWidget(this);
    treeViewGroup_->setObjectName(QStringLiteral("TreeViewGroup"));
    treeViewGroup_->setHeaderHidden(true);
    treeViewGroup_->setColumnCount(1);
    treeViewGroup_->setIndentation(19);
    treeViewGroup_->setRootIsDecorated(true);
    treeViewGroup_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The selection stays visible without the focus.
    QPalette palette = treeViewGroup_->palette();
    // Copying the active highlight colours into the inactive group keeps the choice visible while
    // the name field has focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    treeViewGroup_->setPalette(palette);
    // Parented to the tree, so it is deleted with it.
    treeViewGroup_->installEventFilter(new TreeKeys(this, treeViewGroup_));
    layout->addWidget(treeViewGroup_, 1);

    const TDialogButtons buttons = AddOkCancelButtons(this, layout, "ButtonOK", "ButtonCancel");
    buttonOK_ = buttons.ok;
    buttonCancel_ = buttons.cancel;

    // Any change of name, level or selection re-runs the OK rule.
    connect(editGroupName_, &QLineEdit::textChanged, this, &TAddGroupForm::UpdateOkButton);
    connect(radioButtonTopLevel_, &QRadioButton::clicked, this, &TAddGroupForm::UpdateOkButton);
    connect(radioButtonSubLevel_, &QRadioButton::clicked, this, &TAddGroupForm::UpdateOkButton);
    connect(treeViewGroup_, &QTreeWidget::itemClicked, this, &TAddGroupForm::UpdateOkButton);
    connect(treeViewGroup_, &QTreeWidget::currentItemChanged, this, &TAddGroupForm::UpdateOkButton);
    connect(treeViewGroup_, &QTreeWidget::itemSelectionChanged, this,
            &TAddGroupForm::UpdateOkButton);
    connect(buttonOK_, &QPushButton::clicked, this, &TAddGroupForm::ButtonOKClick);
    connect(buttonCancel_, &QPushButton::clicked, this, &QDialog::reject);

    new TDialogHelp(this, [] { return HelpTopics::kManagingGroups; });
    resize(386, 339);
}

void TAddGroupForm::FillTree(QTreeWidgetItem* parentItem, TTreeNode* parentNode) {
    // A null parentNode means the top level of groups_.
    const int count = parentNode ? parentNode->Count() : groups_.TopCount();
    for (int i = 0; i < count; ++i) {
        TTreeNode* node = parentNode ? parentNode->Item(i) : groups_.TopItem(i);
        auto* item =
            parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(treeViewGroup_);
        item->setText(0, QString::fromStdString(node->Text));
        nodeOfItem_[item] = node;
        itemOfNode_[node] = item;
        // Children are added before the item is expanded, and the expansion follows the node's
        // Expanded flag.
        FillTree(item, node);
        item->setExpanded(node->Expanded);
    }
}

// Resets all state, so the same form can be initialised again. With a null node, the tree stays
// empty and ChosenParentNode will be null.
void TAddGroupForm::Init(TTreeNodes& nodes, TTreeNode* node) {
    mainNodes_ = &nodes;
    originNode_ = node;
    chosenParent_ = nullptr;
    treeViewGroup_->clear();
    nodeOfItem_.clear();
    itemOfNode_.clear();
    groups_.Clear();
    if (node) {
        std::stringstream stream;
        WriteServerList(nodes, stream, true);
        // If the copy cannot be read, the tree is left with no groups and no error is shown.
        try {
            ReadServerList({}, groups_, stream);
        } catch (const std::exception&) {
            groups_.Clear();
        }
        FillTree(nullptr, nullptr);
    }
    if (node && !groups_.Empty()) {
        // Preselects the group holding node, looked up in the copy, and falls back to the first
        // node.
        TTreeNode* group = GetGroupNode(node);
        TTreeNode* selected = group ? FindSameNode(groups_, group) : nullptr;
        if (!selected)
            selected = groups_.GetFirstNode();
        SelectGroup(selected);
        if (QTreeWidgetItem* item = treeViewGroup_->currentItem())
            item->setExpanded(true);
    }
}

// Returns a node of the copy, not of the main tree, or null when nothing is selected.
TTreeNode* TAddGroupForm::SelectedGroup() const {
    const QList<QTreeWidgetItem*> selected = treeViewGroup_->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const auto found = nodeOfItem_.find(selected.first());
    return found == nodeOfItem_.end() ? nullptr : found->second;
}

void TAddGroupForm::SelectGroup(TTreeNode* node) {
    const auto found = itemOfNode_.find(node);
    if (found == itemOfNode_.end())
        return;
    // Expands every ancestor so the selected item is visible. A node with no item is ignored.
    for (QTreeWidgetItem* up = found->second->parent(); up; up = up->parent())
        up->setExpanded(true);
    treeViewGroup_->setCurrentItem(found->second);
    found->second->setSelected(true);
}

std::string TAddGroupForm::GroupName() const {
    return editGroupName_->text().toStdString();
}

// OK needs a name. In sub-group mode, no child of the selected group may have exactly the same
// text, compared case-sensitively: with "Servers" under the selection, "Servers" disables OK but
// "servers" does not. Top-level names are not checked, and with no group selected only the name
// matters.
void TAddGroupForm::UpdateOkButton() {
    const std::string name = GroupName();
    bool enabled = !name.empty();
    if (enabled && radioButtonSubLevel_->isChecked()) {
        if (TTreeNode* parent = SelectedGroup())
            for (int i = 0; i < parent->Count(); ++i)
                if (parent->Item(i)->Text == name)
                    enabled = false;
    }
    buttonOK_->setEnabled(enabled);
}

void TAddGroupForm::ButtonOKClick() {
    // Re-checks the rule, so a click never accepts what the rule refuses.
    UpdateOkButton();
    if (!buttonOK_->isEnabled())
        return;
    TTreeNode* selected = SelectedGroup();
    chosenParent_ = nullptr;
    // Only a sub-group choice with a selection gets a parent, mapped back to the main tree;
    // anything else leaves it null, meaning top level.
    if (radioButtonSubLevel_->isChecked() && selected && mainNodes_)
        chosenParent_ = FindSameNode(*mainNodes_, selected);
    accept();
}

void TAddGroupForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events that come from the window system, such as restoring the window, leave the input
    // as it is.
    if (event->spontaneous())
        return;
    editGroupName_->setFocus();
    editGroupName_->clear();
    radioButtonSubLevel_->setChecked(true);
    UpdateOkButton();
}

// Returns false on Cancel and leaves name and parentGroup untouched. A null parentGroup means a
// top-level group.
bool TAddGroupForm::AddGroup(QWidget* parent, TTreeNodes& nodes, TTreeNode* selected,
                             std::string& name, TTreeNode*& parentGroup) {
    TAddGroupForm form(parent);
    form.Init(nodes, selected);
    if (form.exec() != QDialog::Accepted)
        return false;
    name = form.GroupName();
    parentGroup = form.ChosenParentNode();
    return true;
}

}  // namespace quenvar::ui
