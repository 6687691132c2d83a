#pragma once

#include "api/result.h"
#include "models/team.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class EmailAvailability;
class LabelledRow;
class QVBoxLayout;
class TextField;
class TextLabel;

// The sheet in which an admin adds a member to the active book: someone
// they already share another book with, in one click as a member or an
// admin, or a person by e-mail. While the address is typed it is looked up;
// one that already has an account needs no names and no password, since its
// holder signs in with their own. Closes with true once a member was added.
class AddMemberSheet : public QWidget {
    Q_OBJECT
public:
    static void show(ApiService &api, QWidget *from, QObject *context, std::function<void(bool added)> done);

    explicit AddMemberSheet(ApiService &api, QWidget *parent = nullptr);

    EmailAvailability *availability() const { return m_availability; }
    std::optional<QList<KnownPerson>> knownPeople() const { return m_known; }
    std::optional<qint64> importing() const { return m_importing; }
    bool isSaving() const { return m_saving; }
    bool makesAdmin() const { return m_makeAdmin; }
    // The address belongs to an account: no names, no password.
    bool emailBelongsToSomebody() const;

    void importPerson(const KnownPerson &person, bool makeAdmin);
    void save();

private:
    void setupTop();
    void setupImport();
    void setupNewPerson();
    void setupCreate();
    void retranslate();
    void loadKnownPeople();
    void render();
    void renderImport();
    bool validate();
    QWidget *knownCard(const KnownPerson &person, QWidget *parent);
    void chooseRole(const KnownPerson &person, QWidget *anchor);

    ApiService &m_api;
    std::optional<QList<KnownPerson>> m_known;
    std::optional<qint64> m_importing;
    bool m_makeAdmin = false;
    bool m_saving = false;
    CallHandle m_knownCall;
    CallHandle m_importCall;
    CallHandle m_createCall;

    QVBoxLayout *m_column = nullptr;
    TextLabel *m_title = nullptr;
    TextLabel *m_lead = nullptr;
    QWidget *m_import = nullptr;
    QVBoxLayout *m_importLayout = nullptr;
    TextLabel *m_newPerson = nullptr;
    QWidget *m_names = nullptr;
    TextField *m_first = nullptr;
    TextField *m_last = nullptr;
    TextField *m_email = nullptr;
    TextField *m_password = nullptr;
    LabelledRow *m_admin = nullptr;
    Button *m_create = nullptr;
    EmailAvailability *m_availability = nullptr;
};
