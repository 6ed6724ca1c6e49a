#pragma once
#include <memory>

class CControl;
class CControlManager;
class CFade;
class CUserInterface;

// One screen of the interface manager: its page and its create, process and render steps;
// deleting it is the screen's destroy step (the page goes with it).
class CScreen {
public:
    CScreen(CUserInterface* ui, int id);
    virtual ~CScreen();
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    virtual int Create() = 0;   // 1 on success; 0 when the page or a control cannot be made
    virtual void Process() = 0;
    virtual void Render();      // the page's overlay pass
    // 1: the manager serves the page (quit box, award boxes, pointer, Escape);
    // 0 for the screens whose page is their own (splash, loading).
    virtual int SharesPage() const { return 1; }
    // The screen it asked for could not be made: it is entered again, with a fade-in.
    virtual void OnSwitchFailed(int wanted);

    CControlManager* GetPage() const { return page.get(); }
    int GetId() const { return id; }

protected:
    int NewPage();   // a fresh, initialised page; 0 (and no page) when Init fails
    // Adds a control made with the given Create result; a failed one is deleted. 1 when added.
    int Add(CControl* control, int created, int hideWithGroup = 0);
    CFade* GetFade() const;
    // The common screen pattern: enter with a fade-in, leave with a fade-out.
    void EnterWithFade();
    void LeaveTo(int next);
    void FinishLeaving();   // frozen, opaque and leaving: the next screen is requested

    CUserInterface* ui;
    int id;
    std::unique_ptr<CControlManager> page;
};
