/*
 * Shows the server tree with single selection, no editing and internal-move drag and drop. The
 * model is queried as a ServerTreeModel to map points and selection to TTreeNode pointers. Mouse
 * handlers take care of right-click selection, context-menu requests and clicks on a node's state
 * icon. For a node that passes the problem test, the press turns dragging off so the click opens
 * the problem window; the release turns dragging back on.
 */
#include "ServerTreeView.h"

#include <QMouseEvent>
#include <QScrollBar>

#include "ServerTreeModel.h"
#include "engine/servertree/TreeNode.h"

namespace quenvar::ui {

ServerTreeView::ServerTreeView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("TreeViewServerList"));
    setIndentation(kIndent);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    // InternalMove with MoveAction sends drops to the model's dropMimeData.
    setDefaultDropAction(Qt::MoveAction);
    // Move events then arrive with no button held, which lets the cursor change while hovering.
    setMouseTracking(true);
    setUniformRowHeights(true);
}

bool ServerTreeView::IsOverStateIcon(int x, int level) {
    // For example, level 0 gives the range 21 to 37, and level 1 gives 40 to 56. No x beyond 255
    // counts.
    const int left = (level + 1) * kIndent + 2;
    return x >= left && x <= left + 16 && x <= 255;
}

TTreeNode* ServerTreeView::NodeAt(const QPoint& position) const {
    auto* tree = qobject_cast<ServerTreeModel*>(model());
    // Returns nullptr when the model is not a ServerTreeModel or there is no row at the point.
    return tree ? tree->NodeAt(indexAt(position)) : nullptr;
}

TTreeNode* ServerTreeView::SelectedNode() const {
    auto* tree = qobject_cast<ServerTreeModel*>(model());
    return tree ? tree->NodeAt(currentIndex()) : nullptr;
}

void ServerTreeView::SelectNode(const TTreeNode* node) {
    auto* tree = qobject_cast<ServerTreeModel*>(model());
    if (!tree)
        return;
    const QModelIndex index = tree->IndexOf(node);
    setCurrentIndex(index);
    if (index.isValid())
        scrollTo(index);
}

bool ServerTreeView::OverProblemImage(const QPoint& position) const {
    const TTreeNode* node = NodeAt(position);
    if (!node || !hasProblem_ || !hasProblem_(node))
        return false;
    // The point is in viewport coordinates, so the horizontal scroll offset is added to reach the
    // tree's coordinates.
    const int x = position.x() + horizontalScrollBar()->value();
    return IsOverStateIcon(x, node->Level());
}

void ServerTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // A right press selects the row and returns before the base handler, so no drag starts.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            setCurrentIndex(index);
        emit MouseTouched();
        return;
    }
    const bool problem = OverProblemImage(event->position().toPoint());
    // Dragging is off for a press on a problem icon so that the press becomes a click;
    // mouseReleaseEvent turns it back on.
    setDragEnabled(!problem);
    QTreeView::mousePressEvent(event);
    emit MouseTouched();
}

void ServerTreeView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // The popup goes to the node that the right press selected.
        if (TTreeNode* node = SelectedNode())
            emit PopupRequested(node, event->globalPosition().toPoint());
        return;
    }
    QTreeView::mouseReleaseEvent(event);
    emit MouseTouched();
    TTreeNode* node = NodeAt(position);
    // The press already made the node under it current, so this holds only when press and release
    // are over the same node.
    if (event->button() == Qt::LeftButton && node && node == SelectedNode() &&
        OverProblemImage(position))
        emit ProblemImageClicked(node);
    setDragEnabled(true);
}

void ServerTreeView::mouseMoveEvent(QMouseEvent* event) {
    const bool problem = OverProblemImage(event->position().toPoint());
    viewport()->setCursor(problem ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // While the left button is held the setting stays as it is, so a drag in progress is not cut
    // off.
    if (!(event->buttons() & Qt::LeftButton))
        setDragEnabled(!problem);
    QTreeView::mouseMoveEvent(event);
}

void ServerTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    // Runs after the base handler, which may already have expanded or collapsed the node.
    if (event->button() == Qt::LeftButton)
        if (TTreeNode* node = SelectedNode())
            emit NodeDoubleClicked(node);
}

}  // namespace quenvar::ui
