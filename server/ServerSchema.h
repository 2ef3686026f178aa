#pragma once

#include "server/ServerDb.h"

namespace jr::server {

// Creates the tables when missing; safe to run on every start.
void createSchema(Db &db);
// Counts each paper's questions and adds up its score for the paper list, which then
// reads no question; run whenever the papers' questions change.
void keepPaperFigures(Db &db);
// True when the database holds no seed yet.
bool needsSeed(Db &db);
// Fills a fresh database with the deterministic demo content, in one transaction.
void seedDatabase(Db &db);
// Adds count articles older than every one there (without comments), in one
// transaction; the number of articles after.
int addOlderArticles(Db &db, int count);

// Password storage: PBKDF2-HMAC-SHA256 with a random salt, "salt$hash" in hex.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

} // namespace jr::server
