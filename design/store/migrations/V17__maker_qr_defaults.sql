-- A QR plate's payload and top line, and a zipper pull's or keychain's QR,
-- default to the maker's: a blank payload is the maker's web address, the top
-- line is blank, and a fob's QR_CODE picks the maker's address. A saved item
-- that relied on the defaults it was saved under is written out with them,
-- so nothing it was saved with changes. Own sets only, in key order per
-- product. The maker's address is a setting of the build, which the runner
-- provides as kolvo_maker_url().

CREATE TEMP TABLE qr_default AS
    SELECT 'keychain' AS product, 'QR' AS key, kolvo_maker_url() AS value, 0 AS rank
    UNION ALL SELECT 'keychain', 'QR_CODE', 'custom', 1
    UNION ALL SELECT 'qr_plate', 'PAYLOAD', kolvo_maker_url(), 0
    UNION ALL SELECT 'qr_plate', 'TOP_TEXT', 'Made with Kolvo', 1
    UNION ALL SELECT 'zipper_pull', 'QR', kolvo_maker_url(), 0
    UNION ALL SELECT 'zipper_pull', 'QR_CODE', 'custom', 1;

CREATE TEMP TABLE qr_base AS
    SELECT DISTINCT i.param_set AS set_id, i.product AS product,
           (SELECT COALESCE(MAX(p.position) + 1, 0) FROM param p WHERE p.set_id = i.param_set) AS base
    FROM item i WHERE i.product IN (SELECT product FROM qr_default);

INSERT INTO param (set_id, key, position, kind, text_value)
    SELECT b.set_id, d.key, b.base + d.rank, 'text', d.value
    FROM qr_base b JOIN qr_default d ON d.product = b.product
    WHERE NOT EXISTS (SELECT 1 FROM param p WHERE p.set_id = b.set_id AND p.key = d.key);

DROP TABLE qr_base;
DROP TABLE qr_default;
