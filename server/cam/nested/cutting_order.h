// The order the parts of a panel step are cut in: a part lying inside a
// cutout of another part comes first (cutting the outer part first would free
// the inner one before its own cut), otherwise a greedy nearest-neighbour walk
// over the parts' bounding-box centres from the panel's origin. Owners are
// shape ids up to their first "-"; ties go to the first owner in byte order.
#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/cam/nested/nested_shapes.h"

namespace kolvo::server {

// Owner → the owners (duplicates kept) that lie inside one of its inside
// contours and so must be cut before it.
using PartDependencies = std::map<std::string, std::vector<std::string>>;

// The owners of the step's cut shapes in cutting order, each once. Never fails.
std::vector<std::string> part_cutting_order(std::string_view svg);
// The same walk over shapes already read.
std::vector<std::string> part_cutting_order(std::span<const NestedShape> shapes);

// The remaining owners, in their order, that are ready: without an entry in
// the dependencies, or with every owner of their entry placed.
std::vector<std::string> ready_parts(std::span<const std::string> remaining, const PartDependencies& dependencies,
                                     const std::set<std::string>& placed);

}  // namespace kolvo::server
