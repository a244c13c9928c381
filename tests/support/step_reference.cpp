#include "tests/support/step_reference.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Reader.hxx>
#include <StepBasic_Product.hxx>
#include <StepData_StepModel.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <unistd.h>

// OpenCASCADE keeps its type registry and reader settings in statics it never
// frees; the leak checker of the sanitizer build is told to pass over them
// (by module name) so that it still judges our own code in these tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libTK\n"; }

namespace kolvo::testing {
namespace {

StepSolidReadBack measure(const TopoDS_Shape& solid) {
  StepSolidReadBack out;
  GProp_GProps props;
  BRepGProp::VolumeProperties(solid, props);
  out.volume = props.Mass();
  Bnd_Box box;
  BRepBndLib::AddOptimal(solid, box, false, false);
  if (!box.IsVoid()) {
    box.Get(out.min[0], out.min[1], out.min[2], out.max[0], out.max[1], out.max[2]);
  }
  bool closed = BRepCheck_Analyzer(solid).IsValid();
  int shells = 0;
  for (TopExp_Explorer shell(solid, TopAbs_SHELL); shell.More(); shell.Next()) {
    ++shells;
    closed = closed && BRep_Tool::IsClosed(shell.Current());
  }
  out.closed = closed && shells > 0;
  return out;
}

// Reads the text into `reader`; empty, or why not. The reader takes a file
// name: a file in a folder of this call's own (other runs and other users
// share the temporary folder).
std::string read_into(STEPControl_Reader& reader, const std::string& text) {
  std::string folder = (std::filesystem::temp_directory_path() / "kolvo-step-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return "cannot make a temporary folder";
  const std::filesystem::path path = std::filesystem::path(folder) / "read.step";
  {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
      return "cannot write " + path.string();
    }
  }
  const IFSelect_ReturnStatus status = reader.ReadFile(path.string().c_str());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (status != IFSelect_RetDone)
    return "the STEP reader refused the text (status " + std::to_string(static_cast<int>(status)) + ")";
  return {};
}

}  // namespace

StepReadBack read_step_text(const std::string& text) {
  StepReadBack back;
  STEPControl_Reader reader;
  back.failure = read_into(reader, text);
  if (!back.failure.empty()) return back;
  Handle(StepData_StepModel) model = reader.StepModel();
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    Handle(StepBasic_Product) product = Handle(StepBasic_Product)::DownCast(model->Value(i));
    if (!product.IsNull()) back.product_names.emplace_back(product->Name()->ToCString());
  }
  reader.TransferRoots();
  for (Standard_Integer i = 1; i <= reader.NbShapes(); ++i) {
    for (TopExp_Explorer solid(reader.Shape(i), TopAbs_SOLID); solid.More(); solid.Next()) {
      back.solids.push_back(measure(solid.Current()));
    }
  }
  back.read = true;
  return back;
}

std::vector<StepOverlap> read_step_overlaps(const std::string& text, double least) {
  std::vector<StepOverlap> overlaps;
  STEPControl_Reader reader;
  if (!read_into(reader, text).empty()) return overlaps;
  reader.TransferRoots();
  std::vector<TopoDS_Shape> solids;
  std::vector<Bnd_Box> boxes;
  for (Standard_Integer i = 1; i <= reader.NbShapes(); ++i) {
    for (TopExp_Explorer solid(reader.Shape(i), TopAbs_SOLID); solid.More(); solid.Next()) {
      solids.push_back(solid.Current());
      Bnd_Box box;
      BRepBndLib::AddOptimal(solid.Current(), box, false, false);
      boxes.push_back(box);
    }
  }
  for (std::size_t i = 0; i < solids.size(); ++i) {
    for (std::size_t j = i + 1; j < solids.size(); ++j) {
      if (boxes[i].IsOut(boxes[j])) continue;
      // The common part lies inside both boxes: where their overlap holds no
      // more than `least`, the Boolean cannot find more.
      double a[6], b[6];
      boxes[i].Get(a[0], a[1], a[2], a[3], a[4], a[5]);
      boxes[j].Get(b[0], b[1], b[2], b[3], b[4], b[5]);
      double box_overlap = 1.0;
      for (int k = 0; k < 3; ++k) box_overlap *= std::max(0.0, std::min(a[k + 3], b[k + 3]) - std::max(a[k], b[k]));
      if (box_overlap <= least) continue;
      BRepAlgoAPI_Common common(solids[i], solids[j]);
      if (!common.IsDone()) {
        overlaps.push_back({i, j, -1.0});  // undecided: the caller sees it
        continue;
      }
      GProp_GProps props;
      BRepGProp::VolumeProperties(common.Shape(), props);
      if (props.Mass() > least) overlaps.push_back({i, j, props.Mass()});
    }
  }
  return overlaps;
}

}  // namespace kolvo::testing
