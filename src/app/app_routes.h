#pragma once

class ApiService;
class Session;

// Every way the app offers from one area to another, and its two root
// screens: registered once at start. main.cpp calls it, and so do the tests
// that check the app's own wiring rather than one they put together by hand.
void registerAppRoutes(ApiService &api, Session &session);
