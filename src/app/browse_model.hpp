#pragma once
// The database browser's tree as a lazy Qt model over review::child_nodes: a node's children are
// read when the view expands it, so a survey of a million readings opens with its root nodes
// only. A reading is a node whose value is its ID.
#include <QAbstractItemModel>
#include <memory>
#include <vector>

#include "database/engine.hpp"
#include "review/reading_browse.hpp"

namespace veldar::app {

class BrowseModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit BrowseModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

  // Shows the tree of `grouping` over `db` from its root nodes. Throws db::EngineError.
  void load(db::Database* db, review::Grouping grouping);
  review::Grouping grouping() const { return grouping_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& = {}) const override { return 1; }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // What a node is: its browse node, its path (group nodes: down to and including itself;
  // reading nodes: their deepest group's) and its level (1 = root level).
  const review::BrowseNode* node(const QModelIndex& index) const;
  review::NodePath path(const QModelIndex& index) const;
  int level(const QModelIndex& index) const;
  // The node of a reading's ID among the nodes read so far; invalid when not read.
  QModelIndex find_reading(long long id) const;
  // Reads the children of `index` now (the search for a reading walks down with it).
  void fetch_now(const QModelIndex& index);

 private:
  struct Node {
    review::BrowseNode data;
    Node* parent = nullptr;
    int row = 0;
    bool fetched = false;
    std::vector<std::unique_ptr<Node>> children;
  };
  Node* node_of(const QModelIndex& index) const;
  review::NodePath path_of(const Node* n) const;
  QModelIndex index_of(const Node* n) const;

  db::Database* db_ = nullptr;
  review::Grouping grouping_ = review::Grouping::Line;
  Node root_;
};

}  // namespace veldar::app
