/*
 * Hands DDE execute commands to a server object in the same process. A conversation looks its
 * service up once, in OpenLink, and keeps the plain pointer, so a later registration does not
 * reach it and the server must stay alive until CloseLink. Servers are not owned here; the table
 * only points at them.
 */
#include "platform/progman/dde_client.h"

#include "platform/progman/progman_log.h"
#include "platform/progman/program_manager.h"
#include "platform/text/text.h"

#include <map>
#include <utility>

namespace {
std::map<std::string, DdeServer*>& dde_Servers()
{
    static std::map<std::string, DdeServer*> servers;
    return servers;
}

DdeServer* dde_Find(const std::string& service)
{
    const std::string key = UpperAscii(service);
    const auto it = dde_Servers().find(key);
    if (it != dde_Servers().end())
        return it->second;
    if (key == "PROGMAN")
        return &ProgramManager::Instance();
    return nullptr;
}
} // namespace

DdeServer* RegisterDdeServer(const std::string& service, DdeServer* server)
{
    const std::string key = UpperAscii(service);
    auto& servers = dde_Servers();
    DdeServer* previous = nullptr;
    if (const auto it = servers.find(key); it != servers.end()) {
        previous = it->second;
        servers.erase(it);
    }
    if (server)
        servers[key] = server;
    return previous;
}

TDdeClientConv::TDdeClientConv(std::string service, std::string topic)
    : service_(std::move(service))
    , topic_(std::move(topic))
{
}

TDdeClientConv::~TDdeClientConv()
{
    CloseLink();
}

bool TDdeClientConv::OpenLink()
{
    server_ = dde_Find(service_);
    qCDebug(lcProgman) << "OpenLink" << service_.c_str() << (server_ ? "open" : "no server");
    return server_ != nullptr;
}

void TDdeClientConv::CloseLink()
{
    server_ = nullptr;
}

bool TDdeClientConv::ExecuteMacro(const std::string& command, bool waitFlg)
{
    (void)waitFlg; // the in-process server answers before the call returns anyway
    if (!server_)
        return false;
    // Without a NUL, find gives npos and substr keeps the whole text; "[A]" followed by a NUL and
    // more text is cut to "[A]".
    const std::string text = command.substr(0, command.find('\0'));
    const bool ok = server_->Execute(topic_, text);
    qCDebug(lcProgman) << "ExecuteMacro" << text.c_str() << (ok ? "taken" : "refused");
    return ok;
}
