-- Every business-owned row carries business_id; every query filters on it.
CREATE TABLE businesses (
    id               TEXT PRIMARY KEY,
    name             TEXT NOT NULL,
    owner_name       TEXT NOT NULL,
    email            TEXT NOT NULL,
    phone            TEXT,
    address          TEXT,
    city             TEXT,
    gstin            TEXT,
    pan              TEXT,
    logo_name        TEXT,
    currency         TEXT NOT NULL DEFAULT 'INR',
    tax_label        TEXT NOT NULL DEFAULT 'GST',
    invoice_prefix   TEXT NOT NULL DEFAULT 'INV-',
    quote_prefix     TEXT NOT NULL DEFAULT 'QT-',
    next_quote_seq   INTEGER NOT NULL DEFAULT 1,
    next_invoice_seq INTEGER NOT NULL DEFAULT 1,
    created_at       TEXT NOT NULL,
    updated_at       TEXT NOT NULL
);

CREATE TABLE users (
    id          TEXT PRIMARY KEY,
    business_id TEXT NOT NULL REFERENCES businesses(id),
    email       TEXT NOT NULL UNIQUE,
    created_at  TEXT NOT NULL
);

-- Codes are stored only as an HMAC keyed with the install's secret.
CREATE TABLE otp_codes (
    id            INTEGER PRIMARY KEY,
    email         TEXT NOT NULL,
    purpose       TEXT NOT NULL,
    code_mac      TEXT NOT NULL,
    business_name TEXT,
    owner_name    TEXT,
    created_at    INTEGER NOT NULL,
    expires_at    INTEGER NOT NULL,
    attempts      INTEGER NOT NULL DEFAULT 0,
    consumed      INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX otp_codes_lookup ON otp_codes(email, purpose, id);

CREATE TABLE token_families (
    id          TEXT PRIMARY KEY,
    user_id     TEXT NOT NULL REFERENCES users(id),
    created_at  INTEGER NOT NULL,
    expires_at  INTEGER NOT NULL,
    revoked_at  INTEGER
);

CREATE TABLE refresh_tokens (
    token_hash      TEXT PRIMARY KEY,
    family_id       TEXT NOT NULL REFERENCES token_families(id),
    issued_at       INTEGER NOT NULL,
    idle_expires_at INTEGER NOT NULL,
    used_at         INTEGER
);
CREATE INDEX refresh_tokens_family ON refresh_tokens(family_id);

CREATE TABLE access_tokens (
    token_hash TEXT PRIMARY KEY,
    family_id  TEXT NOT NULL REFERENCES token_families(id),
    expires_at INTEGER NOT NULL
);
CREATE INDEX access_tokens_family ON access_tokens(family_id);

CREATE TABLE logos (
    name         TEXT PRIMARY KEY,
    business_id  TEXT NOT NULL REFERENCES businesses(id),
    content_type TEXT NOT NULL,
    created_at   TEXT NOT NULL
);

CREATE TABLE clients (
    id           TEXT PRIMARY KEY,
    business_id  TEXT NOT NULL REFERENCES businesses(id),
    name         TEXT NOT NULL,
    contact_name TEXT,
    email        TEXT,
    phone        TEXT,
    gstin        TEXT,
    address      TEXT,
    city         TEXT,
    notes        TEXT,
    created_at   TEXT NOT NULL,
    updated_at   TEXT NOT NULL,
    deleted_at   TEXT
);
CREATE INDEX clients_business ON clients(business_id, name COLLATE NOCASE);

-- Numbers the client sends (rates, quantities, prices) are kept as their JSON text.
CREATE TABLE services (
    id             TEXT PRIMARY KEY,
    business_id    TEXT NOT NULL REFERENCES businesses(id),
    name           TEXT NOT NULL,
    description    TEXT,
    rate           TEXT NOT NULL,
    unit           TEXT NOT NULL DEFAULT '',
    tax_rate       TEXT NOT NULL,
    tax_components TEXT NOT NULL DEFAULT '[]',
    hsn_sac        TEXT,
    is_active      INTEGER NOT NULL DEFAULT 1,
    created_at     TEXT NOT NULL,
    updated_at     TEXT NOT NULL
);
CREATE INDEX services_business ON services(business_id, name COLLATE NOCASE);

CREATE TABLE tax_rates (
    id          TEXT PRIMARY KEY,
    business_id TEXT NOT NULL REFERENCES businesses(id),
    name        TEXT NOT NULL,
    rate        TEXT NOT NULL,
    is_default  INTEGER NOT NULL DEFAULT 0,
    is_active   INTEGER NOT NULL DEFAULT 1,
    created_at  TEXT NOT NULL,
    updated_at  TEXT NOT NULL
);
CREATE INDEX tax_rates_business ON tax_rates(business_id);

CREATE TABLE quotations (
    id             TEXT PRIMARY KEY,
    business_id    TEXT NOT NULL REFERENCES businesses(id),
    client_id      TEXT NOT NULL REFERENCES clients(id),
    seq            INTEGER NOT NULL,
    number         TEXT NOT NULL,
    status         TEXT NOT NULL CHECK (status IN ('draft','sent','accepted','rejected','converted')),
    quote_date     TEXT NOT NULL,
    valid_until    TEXT,
    notes          TEXT,
    subtotal_cents INTEGER NOT NULL,
    tax_cents      INTEGER NOT NULL,
    total_cents    INTEGER NOT NULL,
    converted_to   TEXT,
    sent_at        TEXT,
    created_at     TEXT NOT NULL,
    updated_at     TEXT NOT NULL,
    UNIQUE (business_id, seq)
);
CREATE INDEX quotations_client ON quotations(business_id, client_id);

CREATE TABLE invoices (
    id             TEXT PRIMARY KEY,
    business_id    TEXT NOT NULL REFERENCES businesses(id),
    client_id      TEXT NOT NULL REFERENCES clients(id),
    quotation_id   TEXT REFERENCES quotations(id),
    seq            INTEGER NOT NULL,
    number         TEXT NOT NULL,
    status         TEXT NOT NULL CHECK (status IN ('draft','unpaid','partial','paid')),
    invoice_date   TEXT NOT NULL,
    due_date       TEXT,
    notes          TEXT,
    subtotal_cents INTEGER NOT NULL,
    tax_cents      INTEGER NOT NULL,
    total_cents    INTEGER NOT NULL,
    paid_cents     INTEGER NOT NULL DEFAULT 0,
    sent_at        TEXT,
    paid_at        TEXT,
    created_at     TEXT NOT NULL,
    updated_at     TEXT NOT NULL,
    UNIQUE (business_id, seq)
);
CREATE INDEX invoices_client ON invoices(business_id, client_id);

CREATE TABLE document_lines (
    id             TEXT PRIMARY KEY,
    business_id    TEXT NOT NULL REFERENCES businesses(id),
    quotation_id   TEXT REFERENCES quotations(id) ON DELETE CASCADE,
    invoice_id     TEXT REFERENCES invoices(id) ON DELETE CASCADE,
    position       INTEGER NOT NULL,
    service_id     TEXT REFERENCES services(id),
    description    TEXT NOT NULL,
    unit           TEXT,
    quantity       TEXT NOT NULL,
    unit_price     TEXT NOT NULL,
    tax_rate       TEXT NOT NULL,
    tax_components TEXT NOT NULL DEFAULT '[]',
    line_cents     INTEGER NOT NULL,
    tax_cents      INTEGER NOT NULL,
    CHECK ((quotation_id IS NULL) <> (invoice_id IS NULL))
);
CREATE INDEX document_lines_quotation ON document_lines(quotation_id, position);
CREATE INDEX document_lines_invoice ON document_lines(invoice_id, position);

CREATE TABLE payments (
    id          TEXT PRIMARY KEY,
    business_id TEXT NOT NULL REFERENCES businesses(id),
    invoice_id  TEXT NOT NULL REFERENCES invoices(id),
    amount      TEXT NOT NULL,
    amount_cents INTEGER NOT NULL,
    paid_at     TEXT NOT NULL,
    note        TEXT,
    created_at  TEXT NOT NULL
);
CREATE INDEX payments_invoice ON payments(invoice_id, created_at);
CREATE INDEX payments_business_date ON payments(business_id, paid_at);

CREATE TABLE support_requests (
    id          TEXT PRIMARY KEY,
    business_id TEXT NOT NULL REFERENCES businesses(id),
    user_id     TEXT NOT NULL REFERENCES users(id),
    title       TEXT NOT NULL,
    description TEXT NOT NULL,
    created_at  TEXT NOT NULL,
    mailed_at   TEXT
);
