#include "tests/support/step_reference.h"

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

}  // namespace

StepReadBack read_step_text(const std::string& text) {
  StepReadBack back;
  // The reader takes a file name: a file in a folder of this call's own
  // (other runs and other users share the temporary folder).
  std::string folder = (std::filesystem::temp_directory_path() / "kolvo-step-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    back.failure = "cannot make a temporary folder";
    return back;
  }
  const std::filesystem::path path = std::filesystem::path(folder) / "read.step";
  {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) {
      back.failure = "cannot write " + path.string();
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
      return back;
    }
  }
  STEPControl_Reader reader;
  const IFSelect_ReturnStatus status = reader.ReadFile(path.string().c_str());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (status != IFSelect_RetDone) {
    back.failure = "the STEP reader refused the text (status " + std::to_string(static_cast<int>(status)) + ")";
    return back;
  }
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

}  // namespace kolvo::testing
