#pragma once
#include "contacts/contactbook.h"

// The customer book ("客户管理"): the customers of 通讯管理.
class CustomerBook : public ContactBook {
    Q_OBJECT
public:
    explicit CustomerBook(QWidget *parent = nullptr);
    ~CustomerBook() override;

    QAction *deleteAction; // the popup's "删除(&D)"

public slots:
    void deleteTriggered();
};

extern CustomerBook *g_customerBook;
