#include "export/panel_svg/piece_group_memo.h"

#include <utility>

namespace kolvo::exporting {

PieceGroupMemo::Use::Use(PieceGroupMemo* memo) {
  if (memo == nullptr) return;
  hold_ = std::unique_lock<std::mutex>(memo->lock_, std::try_to_lock);
  if (!hold_.owns_lock()) return;
  memo_ = memo;
  memo_->found_ = 0;
  memo_->written_ = 0;
}

namespace {

std::size_t text_bytes(const std::map<GroupKey, std::string>& groups) {
  std::size_t bytes = 0;
  for (const auto& [key, text] : groups) bytes += text.size();
  return bytes;
}

}  // namespace

PieceGroupMemo::Use::~Use() {
  if (memo_ == nullptr) return;
  if (!completed_) {
    // A render cut short (cancelled by the next edit, most often): what it
    // wrote is as good as what was kept, so both stay, within the bound.
    written_.merge(memo_->kept_);
    memo_->kept_ = text_bytes(written_) <= kMostKeptBytes ? std::move(written_) : decltype(written_){};
    return;
  }
  memo_->kept_ = std::move(written_);
  std::lock_guard counts(memo_->counts_lock_);
  memo_->last_found_ = memo_->found_;
  memo_->last_written_ = memo_->written_;
}

const std::string* PieceGroupMemo::Use::find(const GroupKey& key) {
  if (memo_ == nullptr) return nullptr;
  if (auto here = written_.find(key); here != written_.end()) {
    ++memo_->found_;
    return &here->second;
  }
  auto kept = memo_->kept_.find(key);
  if (kept == memo_->kept_.end()) return nullptr;
  ++memo_->found_;
  // Moved over: the kept map is replaced by this document's groups anyway.
  auto moved = written_.emplace(kept->first, std::move(kept->second)).first;
  memo_->kept_.erase(kept);
  return &moved->second;
}

void PieceGroupMemo::Use::store(GroupKey key, std::string text) {
  if (memo_ == nullptr) return;
  ++memo_->written_;
  written_.insert_or_assign(std::move(key), std::move(text));
}

void PieceGroupMemo::Use::completed() { completed_ = true; }

std::uint64_t PieceGroupMemo::last_found() const {
  std::lock_guard counts(counts_lock_);
  return last_found_;
}

std::uint64_t PieceGroupMemo::last_written() const {
  std::lock_guard counts(counts_lock_);
  return last_written_;
}

}  // namespace kolvo::exporting
