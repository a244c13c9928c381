/*
 * Builds the user-facing sentences about product packs from the values passed in, keeping no state
 * between calls. The change summary compares each pack's current state with a proposed list of
 * enabled ids, while the notice first tallies warnings per pack and then looks each name up in the
 * pack list.
 */
#include "ui/core/pack_texts.h"

#include <algorithm>
#include <cstddef>

namespace kolvo::ui {

namespace {

bool listed(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string sentence(std::string_view label, const std::vector<std::string>& titles) {
  std::string text(label);
  text += ' ';
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (i > 0) text += ", ";
    text += titles[i];
  }
  return text + ".";
}

struct NeededPack {
  std::string id;
  std::size_t count = 0;
  bool turned_off = false;
};

}  // namespace

std::string pack_label(const client::PackView& pack) { return pack.title + " (" + pack.version + ")"; }

std::vector<PackChoice> pack_choices(const std::vector<client::PackView>& packs) {
  std::vector<PackChoice> rows;
  rows.reserve(packs.size());
  for (const client::PackView& pack : packs) rows.push_back(PackChoice{pack.id, pack_label(pack), pack.enabled});
  return rows;
}

std::optional<std::string> pack_change_summary(const std::vector<client::PackView>& packs,
                                               const std::vector<std::string>& enabled) {
  std::vector<std::string> on;
  std::vector<std::string> off;
  // Walking the packs rather than the ids is what ignores unknown ids and keeps titles in list
  // order. A pack already on and still listed lands in neither list.
  for (const client::PackView& pack : packs) {
    const bool wanted = listed(enabled, pack.id);
    if (!pack.enabled && wanted) on.push_back(pack.title);
    if (pack.enabled && !wanted) off.push_back(pack.title);
  }
  if (on.empty() && off.empty()) return std::nullopt;
  std::string text;
  if (!on.empty()) text = sentence("Turned on", on);
  if (!off.empty()) {
    if (!text.empty()) text += ' ';
    text += sentence("Turned off", off);
  }
  return text;
}

std::optional<std::string> needed_packs_notice(const std::vector<api_model::CamWarning>& warnings,
                                               const std::vector<client::PackView>& packs) {
  std::vector<NeededPack> needed;
  for (const api_model::CamWarning& warning : warnings) {
    if (warning.code != kMissingPackCode && warning.code != kLockedPackCode) continue;
    if (!warning.pack) continue;
    auto found = std::find_if(needed.begin(), needed.end(), [&](const NeededPack& p) { return p.id == *warning.pack; });
    // A new entry starts at zero because the increment below counts this warning too. The iterator
    // returned by insert must replace the old one, which the insertion invalidates. Warnings for
    // a, b, a leave a with 2 and b with 1.
    if (found == needed.end()) found = needed.insert(needed.end(), NeededPack{*warning.pack});
    ++found->count;
    // One locked warning settles the wording of the pack's whole line, whatever codes its other
    // warnings carry.
    if (warning.code == kLockedPackCode) found->turned_off = true;
  }
  if (needed.empty()) return std::nullopt;
  std::string detail;
  for (const NeededPack& pack : needed) {
    const auto view = std::find_if(packs.begin(), packs.end(), [&](const client::PackView& p) { return p.id == pack.id; });
    // A pack absent from the list has no title to show, so its id stands in.
    const std::string& name = view == packs.end() ? pack.id : view->title;
    if (!detail.empty()) detail += '\n';
    detail += std::to_string(pack.count) + (pack.count == 1 ? " item needs the " : " items need the ") + name +
              " pack, " + (pack.turned_off ? "which is turned off" : "which this build lacks") + ".";
  }
  return detail + "\n\nThose items are kept aside, off the cut list, and saved back unchanged when you save.";
}

}  // namespace kolvo::ui
