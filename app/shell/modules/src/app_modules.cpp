#include "shell/app_modules.h"

#include <map>
#include <string>

#include "shell/app_module.h"
#include "shell/module_constants.h"

namespace tavik {

const std::vector<const char*>& MeasexeFunctionOrder() {
  static const std::vector<const char*> kOrder = {
      // Product, windows, messages and events.
      "SetProduct", "UseLUX", "UseLUXFrontPanel", "SetHWVersion", "GetProperty", "GetWindowsConsoleState",
      "UseKeyboardEvent", "SetThermometryEnable", "SetProgressBar", "SetModeTitle", "SetMeasureTitle",
      "SetTitleBounds", "SetInputBounds", "OpenDialog", "SaveDialog", "SetForegroundWindow", "SetWindowVisible",
      "GetWindowVisible", "SetWindowTopMost", "ShowErrorMessage", "ShowNormalMessage", "HideErrorMessage",
      "HideNormalMessage", "UpdateStatusDisplay", "RemoveEvent", "RemoveMacroEvent", "RemoveRemoteEvent",
      "RemoveRemoteUsbEvent", "PostEvent", "PostMacroEvent", "PostRemoteEvent", "PostRemoteUsbEvent",
      "PostKeyEvent",
      // Canvas.
      "CanvasGetTextWidth", "CanvasGetTextHeight", "CanvasTextOut", "CanvasTransparent", "CanvasFontColor",
      "CanvasFontHeight", "CanvasFontStyle", "CanvasBrushColor", "CanvasBrushStyle", "CanvasMoveTo",
      "CanvasLineTo", "CanvasPenColor", "CanvasPenStyle", "CanvasCopyRect", "CanvasFillRect", "CanvasRectangle",
      "CanvasArc", "CanvasChord", "CanvasEllipse",
      // GPIB controller and remote server.
      "InitiateGPIB", "TerminateGPIB", "SendGPIBCommand", "SendGPIBQuery", "GetGPIBSpr", "SetGPIBRWTimeOut",
      "GetGPIBRWTimeOut", "StartGPIBParser", "TerminateGPIBParser", "GetGPIBParserState",
      // Panel lock.
      "SetPanelLockState", "GetPanelLockState",
      // Printers and screen images.
      "GetPrinterList", "GetPrinter", "SetPrinter", "ClearScreenImage", "MakeScreenImage", "PrintScreenImage",
      "SaveScreenImage", "InvertColor"};
  return kOrder;
}

void RegisterApplicationModules(TDataModulePython& dataModule, const ApplicationModules& modules) {
  const std::map<std::string, ConstantRows> constants = {
      {"measexe", MeasexeConstants()},          {"measColor", ColorReasonConstants()},
      {"measTime", TimeReasonConstants()},      {"measWave", WaveReasonConstants()},
      {"measXyTime", XyTimeConstants()},
  };
  for (const ModuleRows* rows : modules.InOrder()) {
    auto found = constants.find(rows->Name());
    RegisterAppModule(dataModule, {rows->Name(), rows->MethodTable(),
                                   found == constants.end() ? ConstantRows{} : found->second});
  }
}

}  // namespace tavik
