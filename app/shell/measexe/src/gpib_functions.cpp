// measexe: the GPIB controller client and the launch of the remote-control
// server, both kept by the data module. They run on the calling thread.

#include "measexe_parts.h"

namespace tavik::measexe {
namespace {

remote::GpibClient* ClientOf(PyObject* self) {
  TDataModulePython* dataModule = DataModuleOf(self);
  return dataModule ? &dataModule->Gpib() : nullptr;
}

remote::ServerLauncher* LauncherOf(PyObject* self) {
  TDataModulePython* dataModule = DataModuleOf(self);
  return dataModule ? &dataModule->Launcher() : nullptr;
}

PyObject* InitiateGPIB(PyObject* self, PyObject*) {
  remote::GpibClient* client = ClientOf(self);
  if (!client) return nullptr;
  return PyLong_FromLong(client->Initiate());
}

PyObject* TerminateGPIB(PyObject* self, PyObject*) {
  remote::GpibClient* client = ClientOf(self);
  if (!client) return nullptr;
  client->Terminate();
  Py_RETURN_NONE;
}

PyObject* SendGPIBCommand(PyObject* self, PyObject* args) {
  int address = 0;
  const char* data = nullptr;
  Py_ssize_t length = 0;
  if (!PyArg_ParseTuple(args, "is#:SendGPIBCommand", &address, &data, &length)) return nullptr;
  remote::GpibClient* client = ClientOf(self);
  if (!client) return nullptr;
  return PyLong_FromLong(client->SendCommand(address, std::string(data, size_t(length))));
}

PyObject* SendGPIBQuery(PyObject* self, PyObject* args) {
  int address = 0;
  frame::Text query;
  if (!PyArg_ParseTuple(args, "iO&:SendGPIBQuery", &address, frame::Text::Convert, &query)) return nullptr;
  remote::GpibClient* client = ClientOf(self);
  if (!client) return nullptr;
  const auto [status, reply] = client->SendQuery(address, query.c_str());
  return Py_BuildValue("(iy#)", status, reply.data(), Py_ssize_t(reply.size()));
}

PyObject* GetGPIBSpr(PyObject* self, PyObject* args) {
  int address = 0;
  if (!PyArg_ParseTuple(args, "i:GetGPIBSpr", &address)) return nullptr;
  remote::GpibClient* client = ClientOf(self);
  if (!client) return nullptr;
  return PyLong_FromLong(client->SerialPoll(address));
}

PyObject* SetGPIBRWTimeOut(PyObject* self, PyObject* args) {
  int code = 0;
  if (!PyArg_ParseTuple(args, "i:SetGPIBRWTimeOut", &code)) return nullptr;
  remote::GpibClient* client = ClientOf(self);
  if (!client) return nullptr;
  if (!client->SetTimeout(code)) {
    PyErr_Format(PyExc_ValueError, "GPIB timeout code %d is outside 0 to 17", code);
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyObject* GetGPIBRWTimeOut(PyObject* self, PyObject*) {
  remote::GpibClient* client = ClientOf(self);
  if (!client) return nullptr;
  return PyLong_FromLong(client->Timeout());
}

PyObject* StartGPIBParser(PyObject* self, PyObject* args) {
  int address = 0, mode = 0;
  if (!PyArg_ParseTuple(args, "ii:StartGPIBParser", &address, &mode)) return nullptr;
  remote::ServerLauncher* launcher = LauncherOf(self);
  if (!launcher) return nullptr;
  launcher->Start(address, mode);
  Py_RETURN_NONE;
}

PyObject* TerminateGPIBParser(PyObject* self, PyObject*) {
  remote::ServerLauncher* launcher = LauncherOf(self);
  if (!launcher) return nullptr;
  launcher->Terminate();
  Py_RETURN_NONE;
}

PyObject* GetGPIBParserState(PyObject* self, PyObject*) {
  remote::ServerLauncher* launcher = LauncherOf(self);
  if (!launcher) return nullptr;
  return PyLong_FromLong(launcher->Running() ? 1 : 0);
}

}  // namespace

void FillGpibRows(ModuleRows& rows) {
  rows.Fill("InitiateGPIB", QueueFunction<InitiateGPIB>);
  rows.Fill("TerminateGPIB", QueueFunction<TerminateGPIB>);
  rows.Fill("SendGPIBCommand", QueueFunction<SendGPIBCommand>);
  rows.Fill("SendGPIBQuery", QueueFunction<SendGPIBQuery>);
  rows.Fill("GetGPIBSpr", QueueFunction<GetGPIBSpr>);
  rows.Fill("SetGPIBRWTimeOut", QueueFunction<SetGPIBRWTimeOut>);
  rows.Fill("GetGPIBRWTimeOut", QueueFunction<GetGPIBRWTimeOut>);
  rows.Fill("StartGPIBParser", QueueFunction<StartGPIBParser>);
  rows.Fill("TerminateGPIBParser", QueueFunction<TerminateGPIBParser>);
  rows.Fill("GetGPIBParserState", QueueFunction<GetGPIBParserState>);
}

}  // namespace tavik::measexe
