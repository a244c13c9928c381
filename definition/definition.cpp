/*
 * Gives the four large records their memberwise copies, moves, destruction and equality. Because
 * each body is defaulted, a field added to a record joins all of these without an edit here.
 */
#include "definition/definition.h"

namespace kolvo::definition {

ParamDef::ParamDef() = default;
ParamDef::ParamDef(const ParamDef&) = default;
// Being noexcept lets a growing std::vector move its elements instead of copying them.
ParamDef::ParamDef(ParamDef&&) noexcept = default;
ParamDef& ParamDef::operator=(const ParamDef&) = default;
ParamDef& ParamDef::operator=(ParamDef&&) noexcept = default;
ParamDef::~ParamDef() = default;
// A NaN in a number field makes a record unequal to its own copy.
bool operator==(const ParamDef&, const ParamDef&) = default;

PartDef::PartDef() = default;
PartDef::PartDef(const PartDef&) = default;
PartDef::PartDef(PartDef&&) noexcept = default;
PartDef& PartDef::operator=(const PartDef&) = default;
PartDef& PartDef::operator=(PartDef&&) noexcept = default;
PartDef::~PartDef() = default;
bool operator==(const PartDef&, const PartDef&) = default;

Step::Step() = default;
Step::Step(const Step&) = default;
Step::Step(Step&&) noexcept = default;
Step& Step::operator=(const Step&) = default;
Step& Step::operator=(Step&&) noexcept = default;
Step::~Step() = default;
// Recurses through the nested steps, whose order counts.
bool operator==(const Step&, const Step&) = default;

Definition::Definition() = default;
Definition::Definition(const Definition&) = default;
Definition::Definition(Definition&&) noexcept = default;
Definition& Definition::operator=(const Definition&) = default;
Definition& Definition::operator=(Definition&&) noexcept = default;
Definition::~Definition() = default;
bool operator==(const Definition&, const Definition&) = default;

}  // namespace kolvo::definition
