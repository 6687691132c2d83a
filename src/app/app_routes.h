#pragma once

class ApiService;
class Session;
class SharedIntake;

// Every way the app offers from one area to another, and its two root
// screens: registered once at start. main.cpp calls it, and so do the tests
// that check the app's own wiring rather than one they put together by hand.
void registerAppRoutes(ApiService &api, Session &session);

// What a file or text shared with the app meets: the sheet that asks where it
// goes, then the new-entry screen. main.cpp hands it the app's intake.
void registerShareIntake(ApiService &api, Session &session, SharedIntake &intake);
