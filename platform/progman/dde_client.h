#pragma once
// The DDE client conversation of the old component library, over an in-process channel: each
// execute command is handed, in order, to the server registered for the service. The server
// for "PROGMAN" is our stand-in for Program Manager unless a test registers another.

#include <string>

class DdeServer {
public:
    virtual ~DdeServer() = default;
    // Carries out one execute command; false when the server refuses it.
    virtual bool Execute(const std::string& topic, const std::string& command) = 0;
};

// Registers `server` for `service` (case-blind); nullptr removes it. Returns the previous one.
DdeServer* RegisterDdeServer(const std::string& service, DdeServer* server);

class TDdeClientConv {
public:
    TDdeClientConv(std::string service = "PROGMAN", std::string topic = "PROGMAN");
    ~TDdeClientConv();

    // True when a server for the service answers; the conversation is then open.
    bool OpenLink();
    void CloseLink();
    bool Connected() const { return server_ != nullptr; }
    // True when the command was handed to the server and it took it: false without an open
    // conversation. The text ends at its first NUL, as a zero-terminated text does.
    bool ExecuteMacro(const std::string& command, bool waitFlg);

private:
    std::string service_;
    std::string topic_;
    DdeServer* server_ = nullptr;
};
