-- The inserts default to the five-litre box: a divider to a 340 x 205 x 90
-- host leaving 40 mm above its boards for a tray, a tray and a divider tray
-- to the medium 328 x 193 x 40 size. A saved divider filled its host to the
-- rim, so it is written out with no room above; and a saved insert that
-- relied on the sizes it was saved under is written out with them. Own sets
-- only, in key order per product.

CREATE TEMP TABLE insert_default AS
    SELECT 'divider' AS product, 'ABOVE' AS key, 0.0 AS value, 0 AS rank
    UNION ALL SELECT 'divider', 'H', 120.0, 1
    UNION ALL SELECT 'divider', 'L', 450.0, 2
    UNION ALL SELECT 'divider', 'W', 250.0, 3
    UNION ALL SELECT 'divider_tray', 'H', 40.0, 0
    UNION ALL SELECT 'divider_tray', 'L', 193.0, 1
    UNION ALL SELECT 'divider_tray', 'W', 164.0, 2
    UNION ALL SELECT 'tray', 'H', 40.0, 0
    UNION ALL SELECT 'tray', 'L', 193.0, 1
    UNION ALL SELECT 'tray', 'W', 164.0, 2;

CREATE TEMP TABLE insert_base AS
    SELECT DISTINCT i.param_set AS set_id, i.product AS product,
           (SELECT COALESCE(MAX(p.position) + 1, 0) FROM param p WHERE p.set_id = i.param_set) AS base
    FROM item i WHERE i.product IN (SELECT product FROM insert_default);

INSERT INTO param (set_id, key, position, kind, real_value)
    SELECT b.set_id, d.key, b.base + d.rank, 'real', d.value
    FROM insert_base b JOIN insert_default d ON d.product = b.product
    WHERE NOT EXISTS (SELECT 1 FROM param p WHERE p.set_id = b.set_id AND p.key = d.key);

DROP TABLE insert_base;
DROP TABLE insert_default;
