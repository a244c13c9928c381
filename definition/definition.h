// The product definition record: what one product text of a pack says, checked
// for form only (the readers are in read_definition.h). Plain values; copies
// are deep.
//
// The large records define their copies, moves, destruction and comparison in
// definition.cpp, once, instead of in every file that copies one.
//
// Field order is the order of each record's keys (and of its positional array
// form). Fields of the key `default`, a C++ keyword, are `default_value`. An
// optional field is absent when its key is not given; lists and tables are
// empty then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "definition/ordered_map.h"
#include "definition/scalar.h"
#include "definition/spec_table.h"
#include "definition/toml_value.h"

namespace kolvo::definition {

// Name to literal-or-expression: the `let` table and every `set` table.
using NamedValues = OrderedMap<Scalar>;
// Name to text: `renamed_params`, `identity_defaults`, option captions.
using TextTable = OrderedMap<std::string>;

// The bounds are not compared with each other here.
struct NumberDef {
  double default_value = 0.0;
  double min = 0.0;
  double max = 0.0;
  std::optional<std::string> zero;  // caption shown for the value 0
  friend bool operator==(const NumberDef&, const NumberDef&) = default;
};

struct IntListDef {
  std::vector<std::int32_t> default_value;
  std::int32_t min = 0;
  std::int32_t max = 0;
  friend bool operator==(const IntListDef&, const IntListDef&) = default;
};

struct StringListDef {
  TextTable options;  // option key to caption
  std::vector<std::string> default_value;
  friend bool operator==(const StringListDef&, const StringListDef&) = default;
};

struct ParamDef {
  std::optional<Scalar> when;
  std::optional<std::string> group;
  std::optional<std::string> label;
  std::optional<std::string> help;
  std::optional<NumberDef> number;
  std::optional<NumberDef> count;
  std::optional<TextTable> choice;
  std::vector<std::string> choice_lists;
  std::optional<Scalar> default_value;
  std::optional<bool> stock;
  std::optional<IntListDef> int_list;
  std::optional<StringListDef> string_list;
  std::optional<std::vector<std::string>> text_list;
  std::optional<std::string> text;
  std::optional<std::string> widget;
  std::optional<std::string> core;
  bool presets = false;  // selects one of the product's presets
  ParamDef();
  ParamDef(const ParamDef&);
  ParamDef(ParamDef&&) noexcept;
  ParamDef& operator=(const ParamDef&);
  ParamDef& operator=(ParamDef&&) noexcept;
  ~ParamDef();
  friend bool operator==(const ParamDef&, const ParamDef&);
};

using ParamTable = OrderedMap<ParamDef>;

struct From {
  std::string product;             // id of the base product in the same pack
  std::vector<std::string> parts;  // base parts the derived product is made of
  NamedValues set;                 // parameter values fixed by the derived product
  ParamTable params;               // base parameters shown, with their own display keys
  friend bool operator==(const From&, const From&) = default;
};

struct StockRoleDef {
  std::string label;
  std::vector<std::string> parts;
  friend bool operator==(const StockRoleDef&, const StockRoleDef&) = default;
};

struct DecorationDef {
  std::string prefix;
  std::string group;
  std::string style;
  bool before_stock = false;
  std::optional<std::string> when;  // expression text
  friend bool operator==(const DecorationDef&, const DecorationDef&) = default;
};

struct VentDef {
  std::string prefix;
  std::optional<std::string> group;  // absent: the settings group is "Vents"
  std::optional<std::string> when;
  bool pattern = true;
  double web = 0.0;  // mm
  NumberDef size;    // mm
  std::optional<double> border;  // mm
  std::optional<std::string> border_when;
  friend bool operator==(const VentDef&, const VentDef&) = default;
};

struct RetiredDef {
  std::string param;
  std::string value;
  std::string becomes;
  std::string note;
  std::vector<std::string> params;
  NamedValues set;
  friend bool operator==(const RetiredDef&, const RetiredDef&) = default;
};

struct Preset {
  std::string id;
  std::string label;
  std::optional<std::string> when;  // expression text
  NamedValues set;
  friend bool operator==(const Preset&, const Preset&) = default;
};

// The `presets` key: the presets themselves, or the name of a presets text of
// the same pack that holds them.
struct Presets {
  struct List {
    std::vector<Preset> presets;
    friend bool operator==(const List&, const List&) = default;
  };
  struct File {
    std::string file;
    friend bool operator==(const File&, const File&) = default;
  };
  std::variant<List, File> form{List{}};
  friend bool operator==(const Presets&, const Presets&) = default;
};

struct WallSide {
  std::string part;
  std::optional<std::vector<Scalar>> at;  // absent: every side; empty: none
  std::optional<Scalar> when;
  friend bool operator==(const WallSide&, const WallSide&) = default;
};

struct Walls {
  SpecTable plan;
  Scalar height;
  SpecTable corner;
  std::vector<WallSide> sides;
  friend bool operator==(const Walls&, const Walls&) = default;
};

// A rectangular area on a part's face: from, to along each axis.
struct Field {
  std::vector<Scalar> x;
  std::vector<Scalar> y;
  friend bool operator==(const Field&, const Field&) = default;
};

struct PartDef {
  std::optional<Scalar> name;
  std::optional<Scalar> cut;
  std::optional<TomlTable> plate;
  std::optional<TomlValue> outline;
  std::optional<Scalar> copies;
  // Builder-kind sections, each the arguments of one builder kind.
  std::optional<TomlTable> pumpkin_stem;
  std::optional<TomlTable> tray;
  std::optional<TomlTable> divider_tray;
  std::optional<TomlTable> divider;
  std::optional<TomlTable> stackable_bin;
  std::optional<TomlTable> bin_clip;
  std::optional<TomlTable> dice_tower;
  std::optional<TomlTable> ur_box;
  std::optional<TomlTable> rack_mini;
  std::optional<TomlTable> rack_cantilever;
  std::optional<TomlTable> rack_shelf;
  std::optional<TomlTable> rack_manager;
  std::optional<TomlTable> rack_rail;
  std::optional<TomlTable> rack_baffle;
  std::optional<TomlTable> rack_panel;
  std::optional<TomlTable> cabinet;
  std::optional<TomlTable> pocket_stand;
  std::optional<TomlTable> frustum;
  std::optional<TomlTable> tile;
  std::optional<TomlTable> upright_fob;
  std::optional<TomlTable> skadis_panel;
  std::optional<TomlTable> qr_plate;
  std::vector<TomlTable> openings;
  std::vector<TomlTable> holes;
  std::vector<SpecTable> features;
  std::vector<SpecTable> marks;
  PartDef();
  PartDef(const PartDef&);
  PartDef(PartDef&&) noexcept;
  PartDef& operator=(const PartDef&);
  PartDef& operator=(PartDef&&) noexcept;
  ~PartDef();
  friend bool operator==(const PartDef&, const PartDef&);
};

struct Fold {
  std::string root;
  std::optional<TomlTable> frame;  // kept as written
  bool upright = false;
  std::vector<std::string> drawn_in;
  std::optional<Scalar> when;
  friend bool operator==(const Fold&, const Fold&) = default;
};

struct FoldSpec {
  struct One {
    Fold fold;
    friend bool operator==(const One&, const One&) = default;
  };
  struct Many {
    std::vector<Fold> folds;
    friend bool operator==(const Many&, const Many&) = default;
  };
  std::variant<One, Many> form;
  friend bool operator==(const FoldSpec&, const FoldSpec&) = default;
};

struct Stacking {
  std::optional<std::string> on;
  std::optional<Scalar> at;
  friend bool operator==(const Stacking&, const Stacking&) = default;
};

// One assembly step; `steps` nests (bounded by the TOML reader's depth limit).
struct Step {
  std::optional<std::string> part;
  std::optional<std::string> piece;
  std::vector<std::string> parts;
  std::optional<Scalar> copies;
  std::optional<std::string> walls;
  std::optional<Scalar> when;
  std::optional<std::string> note;  // text template
  std::optional<Scalar> lean;
  std::optional<Scalar> spread;
  std::optional<std::vector<Scalar>> view;
  std::optional<std::string> flex;
  std::vector<Step> steps;
  bool built_moves = false;
  std::optional<std::vector<Scalar>> going_in;
  Step();
  Step(const Step&);
  Step(Step&&) noexcept;
  Step& operator=(const Step&);
  Step& operator=(Step&&) noexcept;
  ~Step();
  friend bool operator==(const Step&, const Step&);
};

struct LinkedClips {
  std::string part;
  std::optional<Scalar> when;
  std::string frames;
  std::vector<std::string> roles;
  friend bool operator==(const LinkedClips&, const LinkedClips&) = default;
};

struct Linked {
  Scalar beside;
  std::uint64_t copies = 0;
  TextTable without;
  std::optional<LinkedClips> clips;
  friend bool operator==(const Linked&, const Linked&) = default;
};

struct Check {
  std::optional<Scalar> when;
  Scalar require;
  std::string text;  // text template
  friend bool operator==(const Check&, const Check&) = default;
};

struct Warning {
  Scalar when;
  std::string text;  // text template
  friend bool operator==(const Warning&, const Warning&) = default;
};

struct ReadoutDef {
  std::optional<std::string> label;
  std::optional<std::string> text;
  std::optional<Scalar> when;
  std::optional<std::string> size;
  std::optional<std::string> face;
  std::optional<std::string> lattice;
  std::optional<std::string> fans;
  std::optional<std::string> sign_text;
  std::optional<std::string> qr_pitch;
  std::optional<std::string> maker_qr;
  friend bool operator==(const ReadoutDef&, const ReadoutDef&) = default;
};

struct HardwareDef {
  std::string name;  // text template
  Scalar count;
  std::optional<Scalar> when;
  friend bool operator==(const HardwareDef&, const HardwareDef&) = default;
};

struct FittingStepDef {
  std::string text;  // text template
  std::optional<Scalar> when;
  friend bool operator==(const FittingStepDef&, const FittingStepDef&) = default;
};

struct FittingDef {
  std::vector<HardwareDef> hardware;
  std::vector<FittingStepDef> steps;
  bool trivial = false;
  friend bool operator==(const FittingDef&, const FittingDef&) = default;
};

// One product text, its forty top-level keys in declaration order.
struct Definition {
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::optional<std::string> category;
  std::optional<bool> publishable;
  std::optional<std::string> description;
  std::vector<std::string> related;
  std::optional<From> from;
  std::vector<std::string> stock;
  bool stock_first = false;
  OrderedMap<StockRoleDef> stock_roles;
  std::vector<DecorationDef> decorations;
  std::vector<VentDef> vents;
  std::vector<std::string> param_sets;
  ParamTable params;
  TextTable renamed_params;
  std::vector<RetiredDef> retired;
  Presets presets;
  NamedValues let;
  std::optional<Walls> walls;
  OrderedMap<Field> fields;
  OrderedMap<double> stock_defaults;
  TextTable identity_defaults;
  bool unmarked = false;
  bool fills_offcuts = false;
  OrderedMap<PartDef> parts;
  OrderedMap<SpecTable> joints;
  std::optional<FoldSpec> fold;
  std::optional<std::vector<double>> front;
  std::optional<Stacking> stacking;
  std::vector<Step> assembly;
  std::optional<std::string> numbered;
  std::vector<std::string> numbered_holes;
  std::vector<SpecTable> printed;
  std::optional<std::string> pictured_from;
  std::optional<Linked> linked;
  std::optional<Scalar> built_upside_down;
  std::vector<Check> checks;
  std::vector<Warning> warnings;
  std::vector<ReadoutDef> readouts;
  FittingDef fitting;
  Definition();
  Definition(const Definition&);
  Definition(Definition&&) noexcept;
  Definition& operator=(const Definition&);
  Definition& operator=(Definition&&) noexcept;
  ~Definition();
  friend bool operator==(const Definition&, const Definition&);
};

// Every field at its absent value.
Definition definition_defaults();

}  // namespace kolvo::definition
