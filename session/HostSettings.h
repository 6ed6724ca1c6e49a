#pragma once
#include <string>
#include <vector>

// A server's settings for server browsers, from "Server.cfg" in the user folder: "key = value"
// lines, "#" starts a comment line.
//   queryport = 34567   the first port tried for the server browsers' query port
//   master = host:port  the master server that gets heartbeats; none when empty (default)
//   masterkey = text    the secret key the query kit answers "\secure\" with; never shown
//   browserpage = url   the web page of the master server's game browser; none when empty
struct CHostSettings {
    static constexpr const char* FILE_NAME = "Server.cfg";
    static constexpr int MAX_TEXT = 255;

    int queryPort = 34567;
    std::string master;
    std::string masterKey;
    std::string browserPage;
};

// Reads the settings from a text; each line not taken adds a warning (a bad value keeps the
// default). Never fails.
void ReadHostSettings(const char* text, int size, CHostSettings* out, std::vector<std::string>* warnings);
// The user's "Server.cfg"; the defaults when there is none. Warnings are logged.
CHostSettings LoadHostSettings();
