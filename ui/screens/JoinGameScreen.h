#pragma once
#include <string>
#include <vector>
#include "ui/screens/MenuScreen.h"
#include "ui/screens/SearchAnswer.h"

class CListBox;

// The choice of a server to join: the local variant (net mode 1) searches the local network
// on entry; the Internet variant (net mode 2) searches the addresses of the favourites list.
// JOIN asks for the password when the server wants one and goes to the connecting screen.
class CJoinGameScreen : public CMenuScreen {
public:
    static constexpr int GROUP_FAVORITES = 5, GROUP_ADDRESS = 6, GROUP_PASSWORD = 7;
    static constexpr const char* SEARCH_KEY = "KM2003";

    explicit CJoinGameScreen(CUserInterface* ui) : CMenuScreen(ui, 13) {}
    ~CJoinGameScreen() override;

    int Create() override;
    void Process() override;

    // The 256-byte query of a search: the key, then the address (empty for the local
    // network); 0 when the address does not fit the field (nothing is cut).
    static int BuildQuery(const std::string& address, unsigned char query[256]);
    // Takes one answer: accepted ones add their two rows, with the data word of the place the
    // answer takes among the found servers. 1 when accepted.
    int TakeAnswer(const unsigned char* status, unsigned int statusLength, const char* address, const char* name);
    const std::vector<CSearchAnswer>& GetFoundServers() const { return found; }
    const std::string& GetSearchAddress() const { return searchAddress; }

private:
    int Internet() const;
    void StartSearch(const std::string& address);
    void StopSearch();
    void SearchServers();   // the local search, or the favourites panel
    void PollSearch();
    void Join();
    void LoadFavorites();
    void SaveFavorites();
    CListBox* List(const char* name) const;

    std::vector<CSearchAnswer> found;
    std::string searchAddress;
    int searching = 0;
    int favoritesLoaded = 0;
};
