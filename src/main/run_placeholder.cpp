namespace inventario {}
