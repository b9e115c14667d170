#pragma once

#include <QAbstractItemModel>
#include <functional>

#include "engine/servertree/TreeNodes.h"

namespace quenvar::ui {

using quenvar::TTreeNode;
using quenvar::TTreeNodes;
using quenvar::TServerInfo;

// The server tree (groups, servers and their page nodes) as a Qt item model. The engine's
// TTreeNodes stays the one copy of the tree; every change goes through this model so the views
// hear of it. A node's address is its model index's internal pointer.
//
// Dragging follows the tree's rules: a group or server may be dropped onto a group that is not
// itself, not its parent and not inside it; it becomes that group's first child.
class ServerTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using IconProvider = std::function<QIcon(int image)>;

    explicit ServerTreeModel(TTreeNodes& nodes, QObject* parent = nullptr);

    void SetIconProvider(IconProvider provider) { icons_ = std::move(provider); }

    TTreeNodes& Nodes() { return nodes_; }
    TTreeNode* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const TTreeNode* node) const;

    // Changes that keep the views in step.
    TTreeNode* AddNode(TTreeNode* parent, const std::string& text, int image,
                       TServerInfo* server = nullptr);
    void DeleteNode(TTreeNode* node);
    void SetNodeText(TTreeNode* node, const std::string& text);
    void SetNodeImage(TTreeNode* node, int image);
    // Moves node (with its subtree) to be the first child of group; false when refused.
    bool MoveToGroup(TTreeNode* node, TTreeNode* group);
    // The whole tree was replaced (loaded).
    void Reload();

    // The drag rule: a group or server node onto another group that is neither it, nor its
    // parent, nor inside it.
    static bool CanDrop(const TTreeNode* dragged, const TTreeNode* target);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // A node was moved by a drop; the view expands the group.
    void NodeDropped(TTreeNode* node, TTreeNode* group);

private:
    TTreeNode* DraggedNode(const QMimeData* data) const;

    TTreeNodes& nodes_;
    IconProvider icons_;
};

}  // namespace quenvar::ui
