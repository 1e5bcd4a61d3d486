/*
 * Holds the tree as Node objects, each owned through unique_ptr by its parent, with root_ as an
 * invisible node that an invalid index stands for; each index carries its Node pointer. load
 * resets the tree and reads the root level at once; each deeper level is read at most once, when
 * the view calls fetchMore or a search calls fetch_now. The path handed to review::child_nodes is
 * the values of a node's group ancestors from the top down, with reading nodes (prefix 'R') left
 * out.
 */
#include "app/browse_model.hpp"

#include <functional>

namespace veldar::app {

void BrowseModel::load(db::Database* db, review::Grouping grouping) {
  beginResetModel();
  db_ = db;
  grouping_ = grouping;
  // Clearing the children frees every Node, which leaves the old indexes dangling; this is why it
  // happens between beginResetModel and endResetModel.
  root_.children.clear();
  root_.fetched = false;
  endResetModel();
  // The root level is read now rather than when the view first asks.
  fetch_now({});
}

BrowseModel::Node* BrowseModel::node_of(const QModelIndex& index) const {
  if (!index.isValid()) return const_cast<Node*>(&root_);
  return static_cast<Node*>(index.internalPointer());
}

QModelIndex BrowseModel::index_of(const Node* n) const {
  if (n == nullptr || n == &root_) return {};
  return createIndex(n->row, 0, const_cast<Node*>(n));
}

QModelIndex BrowseModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* p = node_of(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(p->children.size())) return {};
  return createIndex(row, 0, p->children[static_cast<std::size_t>(row)].get());
}

QModelIndex BrowseModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return index_of(node_of(child)->parent);
}

int BrowseModel::rowCount(const QModelIndex& parent) const {
  return static_cast<int>(node_of(parent)->children.size());
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node* n = node_of(index);
  if (role == Qt::DisplayRole) return QString::fromStdString(n->data.text);
  if (role == Qt::UserRole) return QString::fromStdString(n->data.key);
  return {};
}

bool BrowseModel::hasChildren(const QModelIndex& parent) const {
  const Node* n = node_of(parent);
  // The root claims children until it has been read, so the view asks to fetch it.
  if (n == &root_) return !root_.children.empty() || !root_.fetched;
  if (n->data.prefix == 'R') return false;
  // Before a group is read, its reading count decides whether it shows an expander; after that,
  // its real children decide.
  return n->fetched ? !n->children.empty() : n->data.readings > 0;
}

bool BrowseModel::canFetchMore(const QModelIndex& parent) const {
  const Node* n = node_of(parent);
  return db_ != nullptr && !n->fetched && (n == &root_ || n->data.prefix != 'R');
}

void BrowseModel::fetchMore(const QModelIndex& parent) { fetch_now(parent); }

void BrowseModel::fetch_now(const QModelIndex& index) {
  Node* n = node_of(index);
  if (!canFetchMore(index)) return;
  // The node is marked before the query, so a group whose query returns nothing is not queried
  // again.
  n->fetched = true;
  std::vector<review::BrowseNode> children = review::child_nodes(*db_, path_of(n));
  if (children.empty()) return;
  // The new rows run from 0 to n-1 because a node is filled only once, while it has no children.
  beginInsertRows(index, 0, static_cast<int>(children.size()) - 1);
  for (std::size_t i = 0; i < children.size(); ++i) {
    auto c = std::make_unique<Node>();
    c->data = std::move(children[i]);
    c->parent = n;
    c->row = static_cast<int>(i);
    n->children.push_back(std::move(c));
  }
  endInsertRows();
}

review::NodePath BrowseModel::path_of(const Node* n) const {
  review::NodePath p;
  p.grouping = grouping_;
  std::vector<db::Value> values;
  for (const Node* at = n; at != nullptr && at != &root_; at = at->parent) {
    // For example, root → line L1 → reading 42 gives {L1} for the reading, the same path as its
    // group's.
    if (at->data.prefix != 'R') values.push_back(at->data.value);
  }
  // The values were gathered from the bottom up, so they are reversed to run from the top down.
  p.values.assign(values.rbegin(), values.rend());
  return p;
}

const review::BrowseNode* BrowseModel::node(const QModelIndex& index) const {
  return index.isValid() ? &node_of(index)->data : nullptr;
}

review::NodePath BrowseModel::path(const QModelIndex& index) const {
  return path_of(node_of(index));
}

int BrowseModel::level(const QModelIndex& index) const {
  int level = 0;
  // A node at the root level counts 1; the root itself counts 0.
  for (const Node* at = node_of(index); at != nullptr && at != &root_; at = at->parent) ++level;
  return level;
}

QModelIndex BrowseModel::find_reading(long long id) const {
  // Searches depth-first through the nodes read so far and returns the first match; it never
  // fetches.
  std::function<const Node*(const Node*)> walk = [&](const Node* n) -> const Node* {
    for (const auto& c : n->children) {
      if (c->data.prefix == 'R' && c->data.value.as_int() == id) return c.get();
      if (const Node* found = walk(c.get())) return found;
    }
    return nullptr;
  };
  return index_of(walk(&root_));
}

}  // namespace veldar::app
