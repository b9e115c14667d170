/*
 * Presents the engine's TTreeNodes as a one-column Qt item model and routes every change through
 * begin/end notifications. Each model index carries a TTreeNode pointer, and the invalid index
 * stands for the root, whose children are the top-level nodes. Edits go through AddNode,
 * DeleteNode, SetNodeText, SetNodeImage, MoveToGroup and Reload. Drag and drop encodes the dragged
 * node's address as text. On a drop the address is matched against the live tree, checked with
 * CanDrop, and the node is then moved with MoveToGroup.
 */
#include "ServerTreeModel.h"

#include <QIcon>
#include <QMimeData>

#include "engine/servertree/ServerTreeQueries.h"

namespace quenvar::ui {

namespace {

// Drags only ever start and end inside this process's tree: the payload is the node's address,
// checked against the live tree before it is used.
constexpr const char* kNodeMimeType = "application/x-quenvar-tree-node";

}  // namespace

ServerTreeModel::ServerTreeModel(TTreeNodes& nodes, QObject* parent)
    : QAbstractItemModel(parent), nodes_(nodes) {}

// The invalid index gives nullptr, which the other methods read as "top level".
TTreeNode* ServerTreeModel::NodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex ServerTreeModel::IndexOf(const TTreeNode* node) const {
    if (!node)
        return {};
    // The row comes from the node's own position among its siblings.
    return createIndex(node->Index(), 0, const_cast<TTreeNode*>(node));
}

QModelIndex ServerTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // The model has only column 0, and negative rows are refused.
    if (column != 0 || row < 0)
        return {};
    const TTreeNode* parentNode = NodeAt(parent);
    const int count = parentNode ? parentNode->Count() : nodes_.TopCount();
    // Out-of-range rows give an invalid index, so a view never wraps a missing child.
    if (row >= count)
        return {};
    return createIndex(row, 0, parentNode ? parentNode->Item(row) : nodes_.TopItem(row));
}

QModelIndex ServerTreeModel::parent(const QModelIndex& child) const {
    const TTreeNode* node = NodeAt(child);
    // IndexOf maps a null parent to the invalid root index.
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int ServerTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const TTreeNode* node = NodeAt(parent);
    return node ? node->Count() : nodes_.TopCount();
}

int ServerTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ServerTreeModel::data(const QModelIndex& index, int role) const {
    const TTreeNode* node = NodeAt(index);
    if (!node)
        return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The tooltip repeats the text so that a name cut off by the column width can still be
            // read.
            return QString::fromStdString(node->Text);
        case Qt::DecorationRole:
            // With no provider set, no icon is drawn.
            return icons_ ? icons_(node->ImageIndex) : QVariant();
        default:
            return {};
    }
}

Qt::ItemFlags ServerTreeModel::flags(const QModelIndex& index) const {
    const TTreeNode* node = NodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Groups and servers can be dragged; only groups accept drops; any other kind does neither.
    const TNodeKind kind = GetNodeKind(node);
    if (kind == TNodeKind::Group || kind == TNodeKind::Server)
        flags |= Qt::ItemIsDragEnabled;
    if (kind == TNodeKind::Group)
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

TTreeNode* ServerTreeModel::AddNode(TTreeNode* parent, const std::string& text, int image,
                                    TServerInfo* server) {
    // The new node is appended, so its row is the parent's current child count.
    const int row = parent ? parent->Count() : nodes_.TopCount();
    beginInsertRows(IndexOf(parent), row, row);
    TTreeNode* node = nodes_.AddChild(parent, text, image, server);
    endInsertRows();
    return node;
}

void ServerTreeModel::DeleteNode(TTreeNode* node) {
    if (!node)
        return;
    // The row is taken before Delete, because the node is gone afterwards.
    beginRemoveRows(IndexOf(node->Parent()), node->Index(), node->Index());
    nodes_.Delete(node);
    endRemoveRows();
}

void ServerTreeModel::SetNodeText(TTreeNode* node, const std::string& text) {
    // An unchanged text emits nothing.
    if (!node || node->Text == text)
        return;
    node->Text = text;
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::ToolTipRole});
}

void ServerTreeModel::SetNodeImage(TTreeNode* node, int image) {
    // Both image fields are set to the same value; nothing happens only when both already match.
    if (!node || (node->ImageIndex == image && node->SelectedIndex == image))
        return;
    node->ImageIndex = image;
    node->SelectedIndex = image;
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, {Qt::DecorationRole});
}

bool ServerTreeModel::CanDrop(const TTreeNode* dragged, const TTreeNode* target) {
    const TNodeKind kind = GetNodeKind(dragged);
    if (kind != TNodeKind::Group && kind != TNodeKind::Server)
        return false;
    return target && GetNodeKind(target) == TNodeKind::Group && target != dragged &&
           target != dragged->Parent();
}

bool ServerTreeModel::MoveToGroup(TTreeNode* node, TTreeNode* group) {
    // Contains refuses dropping a group into one of its own descendants, a case that CanDrop does
    // not check.
    if (!CanDrop(node, group) || node->Contains(group))
        return false;
    const QModelIndex from = IndexOf(node->Parent());
    const QModelIndex to = IndexOf(group);
    // beginMoveRows returns false when Qt considers the move invalid; the tree is then left
    // untouched.
    if (!beginMoveRows(from, node->Index(), node->Index(), to, 0))
        return false;
    nodes_.MoveTo(node, group, 0);
    endMoveRows();
    return true;
}

void ServerTreeModel::Reload() {
    // An empty reset pair makes the views drop every index and query the tree again.
    beginResetModel();
    endResetModel();
}

QStringList ServerTreeModel::mimeTypes() const { return {kNodeMimeType}; }

QMimeData* ServerTreeModel::mimeData(const QModelIndexList& indexes) const {
    // Exactly one valid index is required, which matches the view's single selection.
    if (indexes.size() != 1 || !NodeAt(indexes.first()))
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    const auto address = reinterpret_cast<quintptr>(NodeAt(indexes.first()));
    // The pointer is written as decimal text.
    data->setData(kNodeMimeType, QByteArray::number(static_cast<qulonglong>(address)));
    return data.release();  // the drag takes it
}

TTreeNode* ServerTreeModel::DraggedNode(const QMimeData* data) const {
    if (!data || !data->hasFormat(kNodeMimeType))
        return nullptr;
    const auto address = static_cast<quintptr>(data->data(kNodeMimeType).toULongLong());
    // The address is trusted only if it matches a node still in the tree; a stale or unparsable
    // payload yields nullptr, and CanDrop then refuses it.
    for (TTreeNode* node : nodes_.AllNodes())
        if (reinterpret_cast<quintptr>(node) == address)
            return node;
    return nullptr;
}

bool ServerTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                      int, const QModelIndex& parent) const {
    // Only drops onto a node count, not between nodes.
    if (action != Qt::MoveAction || row != -1)
        return false;
    // A row of -1 means the drop landed on the parent item itself.
    return CanDrop(DraggedNode(data), NodeAt(parent));
}

bool ServerTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                   int column, const QModelIndex& parent) {
    // The same test is repeated, since a drop can arrive without a preceding check.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    TTreeNode* node = DraggedNode(data);
    TTreeNode* group = NodeAt(parent);
    // A group dropped inside itself changes nothing, and the drag must not delete anything.
    if (MoveToGroup(node, group))
        emit NodeDropped(node, group);
    return false;
}

}  // namespace quenvar::ui
